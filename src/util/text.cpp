// Text helpers for UTF-8 bytes from outside: one decoder under all of them.
#include "util/text.h"

#include <cstdint>

namespace kovalith {

namespace {

// The test works on decoded code points. U+FFFD, which stands for ill-formed bytes, is not in the
// set, so bad bytes never count as white space.
bool is_white_space(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    switch (c) {
        case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
        case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// How many bytes at the front of `bytes` are ASCII.
size_t ascii_prefix(std::string_view bytes) {
    size_t n = 0;
    while (n < bytes.size() && static_cast<uint8_t>(bytes[n]) < 0x80) ++n;
    return n;
}

}  // namespace

Utf8Char utf8_decode_one(std::string_view s) {
    if (s.empty()) return {kReplacementChar, 0, false};
    auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = b(0);
    // ASCII takes the fast path: one byte, its own value, always valid.
    if (lead < 0x80) return {lead, 1, true};
    size_t need;
    char32_t c;
    // The allowed range of the second byte narrows for the leads whose full range would give overlong
    // forms (E0, F0), surrogates (ED) or values above U+10FFFF (F4).
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, c = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, c = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        // Leads C0, C1, F5 to FF and stray continuation bytes can start no well-formed sequence,
        // so each is taken alone as one U+FFFD.
        return {kReplacementChar, 1, false};
    }
    for (size_t k = 1; k <= need; ++k) {
        // Running out of input after k bytes makes those k bytes one invalid subpart; for example,
        // "\xE2\x82" at the end gives U+FFFD of length 2.
        if (k >= s.size()) return {kReplacementChar, k, false};
        const uint8_t next = b(k);
        // A byte out of range is not consumed, so it begins the next read. Example: "\xE0\x80"
        // fails at k=1 because 0x80 is below 0xA0. That takes one byte, and 0x80 is then read
        // alone.
        if (next < (k == 1 ? lo : 0x80) || next > (k == 1 ? hi : 0xBF)) return {kReplacementChar, k, false};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, need + 1, true};
}

std::u32string utf8_decode(std::string_view bytes) {
    std::u32string out;
    // One code point per byte is the most the loop can produce.
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Char ch = utf8_decode_one(bytes);
        // Each step consumes at least one byte because `bytes` is not empty here, so the loop
        // always ends.
        out += ch.code_point;
        bytes.remove_prefix(ch.length);
    }
    return out;
}

size_t utf8_char_count(std::string_view bytes) {
    size_t count = 0;
    // The same stepping as `utf8_decode`, counting instead of storing.
    for (; !bytes.empty(); ++count) bytes.remove_prefix(utf8_decode_one(bytes).length);
    return count;
}

void append_utf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementChar;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: U+00E9 gives 0xE9 >> 6 = 3, so 0xC3, and 0xE9 & 0x3F = 0x29, so 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_encode(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        // ASCII runs are skipped without calling the decoder; only non-ASCII bytes are decoded.
        bytes.remove_prefix(ascii_prefix(bytes));
        if (bytes.empty()) break;
        const Utf8Char ch = utf8_decode_one(bytes);
        if (!ch.valid) return false;
        bytes.remove_prefix(ch.length);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        // Well-formed runs are copied whole; only ill-formed parts are written anew.
        size_t run = ascii_prefix(bytes);
        Utf8Char ch;
        // The run grows over valid characters and the ASCII after them. When it stops short of the
        // end, `ch` holds the failing read, and its length is the invalid subpart to replace.
        while (run < bytes.size() && (ch = utf8_decode_one(bytes.substr(run))).valid) {
            run += ch.length;
            run += ascii_prefix(bytes.substr(run));
        }
        out.append(bytes.substr(0, run));
        bytes.remove_prefix(run);
        // At the end nothing invalid is left. Example: "a\xFFb" copies "a", writes U+FFFD for the
        // 0xFF byte and then copies "b".
        if (bytes.empty()) break;
        append_utf8(out, kReplacementChar);
        bytes.remove_prefix(ch.length);
    }
    return out;
}

std::vector<std::string_view> split_lines(std::string_view text, CarriageReturns carriage_returns) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // Empty text gives no lines. A text ending in a feed leaves nothing after it, so no empty
        // last line is added.
        const size_t feed = text.find('\n');
        if (feed == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        std::string_view line = text.substr(0, feed);
        // Only one "\r" directly before the feed is removed; "s\r\r\n" gives "s\r".
        if (carriage_returns == CarriageReturns::DroppedBeforeFeed && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(feed + 1);
    }
    return lines;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char ch = utf8_decode_one(text);
        // The first ill-formed or non-white character stops the trim at the front.
        if (!ch.valid || !is_white_space(ch.code_point)) break;
        text.remove_prefix(ch.length);
    }
    while (!text.empty()) {
        // Every white-space character is at most three bytes long: look no further back for its lead.
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 3 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        // The backward scan stops at a lead byte, at the front of the text, or three bytes from
        // the end. Decoding from there must reach exactly the end, or the tail is not one whole
        // character and trimming stops. Example: a trailing E3 80 80 steps back twice to E3.
        const Utf8Char ch = utf8_decode_one(text.substr(start));
        if (!ch.valid || ch.length != text.size() - start || !is_white_space(ch.code_point)) break;
        text.remove_suffix(ch.length);
    }
    return text;
}

std::string hex_lower(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes) {
        // High half first: 0x3C gives '3' and then 'c'.
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

}  // namespace kovalith
