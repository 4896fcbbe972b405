// Text helpers for UTF-8 bytes from outside: decoding and encoding, validity, lossy conversion, lines,
// trimming of white space and lower-case hexadecimal.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovalith {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One character read from the front of a byte sequence.
struct Utf8Char {
    char32_t code_point = kReplacementChar;  // U+FFFD when the bytes are ill-formed
    size_t length = 0;                       // bytes taken: at least 1 unless the input was empty
    bool valid = false;                      // the bytes were a well-formed sequence (an encoded U+FFFD too)
};

// The character at the front of `bytes`. A well-formed sequence (no surrogates, no overlong forms, at
// most U+10FFFF) gives its code point; anything else gives U+FFFD over the maximal invalid subpart: the
// lead byte and the continuation bytes that could still have begun a well-formed sequence, so one stray
// or unusable byte is always taken alone. Empty input gives length 0.
Utf8Char utf8_decode_one(std::string_view bytes);

// The code points of `bytes`, each ill-formed part read as one U+FFFD (as `utf8_decode_one`).
std::u32string utf8_decode(std::string_view bytes);

// How many characters `utf8_decode` would give, without building them.
size_t utf8_char_count(std::string_view bytes);

// Appends the UTF-8 form of `c`; a value that is no Unicode scalar (a surrogate, above U+10FFFF) is
// written as U+FFFD, so the output is always well-formed.
void append_utf8(std::string& out, char32_t c);
std::string utf8_encode(char32_t c);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: every ill-formed sequence (each maximal invalid subpart) becomes U+FFFD.
// Well-formed input comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

// What happens to a carriage return that ends a line.
enum class CarriageReturns {
    Kept,                // only a line feed ends a line; "\r" stays part of it
    DroppedBeforeFeed,   // "\r\n" ends a line too; a "\r" without a following "\n" stays
};

// The lines of `text`, each without its line feed. The text after the last line feed is a line when
// it is not empty; so "" gives none, "a\n" gives "a" and "a\n\n" gives "a" and "". Views into `text`.
std::vector<std::string_view> split_lines(std::string_view text, CarriageReturns carriage_returns);

// The text without its leading and trailing white space (the Unicode White_Space characters: ASCII
// blanks and control spaces, NEL, no-break and other Unicode spaces, line and paragraph separators).
// Inner white space and ill-formed bytes are kept as they are; the result views the same buffer.
std::string_view trim_white_space(std::string_view text);

// The bytes as lower-case hexadecimal digits, two per byte, high half first.
std::string hex_lower(std::span<const unsigned char> bytes);

}  // namespace kovalith
