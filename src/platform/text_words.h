// Words of a text by the system's Unicode tables.
#pragma once

#include <string>
#include <string_view>

namespace kovalith {

// The text lower-cased with its alphanumeric runs (letters and digits of any script) joined by single
// blanks, nothing before the first or after the last; bytes that are not UTF-8 are read as U+FFFD, which
// separates words like any other mark.
std::string lower_case_words(std::string_view text);

}  // namespace kovalith
