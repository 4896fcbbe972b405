// Words of a text through GLib's Unicode tables.
#include "platform/text_words.h"

#include "util/text.h"

#include <glib.h>

namespace kovalith {

namespace {

// The full lower-case form of one character, whatever the process's locale: GLib's string functions
// follow the C library's locale, which under a Turkish one turns "I" into the dotless "ı". U+0130 is the
// one character whose full mapping is longer than its simple one ("i" and a combining dot above).
void append_lower(std::string& out, gunichar c) {
    if (c == 0x0130) {
        out += "i\xCC\x87";
        return;
    }
    char bytes[6];
    out.append(bytes, static_cast<size_t>(g_unichar_to_utf8(g_unichar_tolower(c), bytes)));
}

}  // namespace

std::string lower_case_words(std::string_view text) {
    const std::string valid = lossy_utf8(text);
    std::string lower;
    lower.reserve(valid.size());
    for (const char* p = valid.data(), *end = p + valid.size(); p < end; p = g_utf8_next_char(p))
        append_lower(lower, g_utf8_get_char(p));
    std::string words;
    bool in_word = false;
    for (const char* p = lower.data(), *end = p + lower.size(); p < end;) {
        const char* next = g_utf8_next_char(p);
        if (g_unichar_isalnum(g_utf8_get_char(p))) {
            if (!in_word && !words.empty()) words += ' ';
            words.append(p, static_cast<size_t>(next - p));
            in_word = true;
        } else {
            in_word = false;
        }
        p = next;
    }
    return words;
}

}  // namespace kovalith
