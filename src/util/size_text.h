// Display text of byte counts.
#pragma once

#include <cstdint>
#include <string>

namespace kovalith {

// "{} B" below 1024, else the value in KB, MB, GB or TB (steps of 1024) with one decimal, ties to even.
std::string format_size(uint64_t n);

}  // namespace kovalith
