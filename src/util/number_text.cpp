// Decimal text of numbers that reads the same in every locale.
#include "util/number_text.h"

#include <charconv>
#include <system_error>

namespace kovalith {

std::string fixed_decimal(double value, int decimals) {
    // Enough for every finite double in fixed notation (309 integer digits) with the decimals asked.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return "?";
    return std::string(text, end);
}

}  // namespace kovalith
