// UTF-8 validation and lossy decoding of outside bytes.
#pragma once

#include <string>
#include <string_view>

namespace kovalith {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: every ill-formed sequence (each maximal invalid subpart) becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace kovalith
