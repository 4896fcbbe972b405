// Words of a text through GLib's Unicode tables.
#include "platform/text_words.h"

#include "util/utf8.h"

#include <glib.h>

namespace kovalith {

std::string lower_case_words(std::string_view text) {
    std::string valid = is_valid_utf8(text) ? std::string(text) : lossy_utf8(text);
    // GLib stops at a NUL; a NUL is a separator anyway, so a blank stands in for it.
    for (char& c : valid) {
        if (c == '\0') c = ' ';
    }
    gchar* lower = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
    std::string words;
    bool in_word = false;
    for (const gchar* p = lower; *p != '\0';) {
        const gchar* next = g_utf8_next_char(p);
        if (g_unichar_isalnum(g_utf8_get_char(p))) {
            if (!in_word && !words.empty()) words += ' ';
            words.append(p, static_cast<size_t>(next - p));
            in_word = true;
        } else {
            in_word = false;
        }
        p = next;
    }
    g_free(lower);
    return words;
}

}  // namespace kovalith
