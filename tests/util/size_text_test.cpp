#include "util/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "turkish_locale.h"

namespace kovalith {

const struct {
    uint64_t n;
    const char* text;
} kSizeCases[] = {
    {0, "0 B"},
    {1023, "1023 B"},
    {1024, "1.0 KB"},
    {1536, "1.5 KB"},
    {1280, "1.2 KB"},  // exactly 1.25: tie goes to the even digit
    {1792, "1.8 KB"},  // exactly 1.75
    {1048524, "1023.9 KB"},
    {1048525, "1024.0 KB"},  // below 1024 KB before rounding
    {1048575, "1024.0 KB"},
    {1048576, "1.0 MB"},
    {524288000, "500.0 MB"},
    {1000000000000ULL, "931.3 GB"},
    {1ULL << 40, "1.0 TB"},
    {1ULL << 50, "1024.0 TB"},  // no unit above terabytes
    {std::numeric_limits<uint64_t>::max(), "16777216.0 TB"},
};

TEST(FormatSize, EdgeCases) {
    for (const auto& c : kSizeCases) EXPECT_EQ(format_size(c.n), c.text) << "for " << c.n;
}

// A locale with a decimal comma changes nothing: the point stays, and no digit grouping comes in.
TEST(FormatSize, SameUnderATurkishLocale) {
    ASSERT_TRUE(test::use_turkish_locale()) << "tr_TR.UTF-8 is not installed (scripts/bootstrap makes it)";
    for (const auto& c : kSizeCases) EXPECT_EQ(format_size(c.n), c.text) << "for " << c.n;
}

}  // namespace kovalith
