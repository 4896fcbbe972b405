// Display text of byte counts.
#include "util/size_text.h"

#include "util/number_text.h"

namespace kovalith {

// Example: 1536 gives 1.5 at unit 1, so "1.5 KB". The loop stops at unit 4, so amounts beyond 1024
// TB stay in TB.
std::string format_size(uint64_t n) {
    if (n < 1024) return std::to_string(n) + " B";
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    constexpr double step = 1.0 / 1024.0;
    double value = static_cast<double>(n) * step;
    int unit = 1;
    while (value >= 1024.0 && unit < 4) {
        value *= step;
        ++unit;
    }
    return fixed_decimal(value, 1) + " " + units[unit];
}

}  // namespace kovalith
