// Trimming of surrounding white space in UTF-8 text.
#pragma once

#include <string_view>

namespace kovalith {

// The text without its leading and trailing white space (the Unicode White_Space characters: ASCII
// blanks and control spaces, NEL, no-break and other Unicode spaces, line and paragraph separators).
// Inner white space and ill-formed bytes are kept as they are; the result views the same buffer.
std::string_view trim_white_space(std::string_view text);

}  // namespace kovalith
