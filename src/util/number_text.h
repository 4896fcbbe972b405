// Decimal text of numbers that reads the same in every locale.
#pragma once

#include <string>

namespace kovalith {

// `value` with exactly `decimals` digits after a decimal point (none and no point for 0), rounded to the
// nearest of the exact binary value, ties to even; never a thousands separator, whatever the C locale.
std::string fixed_decimal(double value, int decimals);

}  // namespace kovalith
