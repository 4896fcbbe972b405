// Trimming of surrounding white space.
#include "util/text.h"

#include <gtest/gtest.h>
#include <string>

namespace kovalith {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {" a b ", "a b"},
        {"\t\n\v\f\r x \r\n", "x"},
        {"\u00A0\u3000Samsung\u2003\u2028\u0085", "Samsung"},
        {"\u2028 a b \u205F", "a b"},
        {"\u1680\u2000\u200A\u2029\u202Fx", "x"},
        {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is no white space
        {"ş", "ş"},
        {" \xff ", "\xff"},                  // ill-formed bytes are kept
        {"\xc0\xa0x", "\xc0\xa0x"},          // an overlong blank is not a blank
        {" x\xe3\x80", "x\xe3\x80"},         // a cut-off sequence at the end stays
        {"x\xc2\xa0", "x"},                  // a two-byte blank at the end
        {"\U0001F4CB\u00A0", "\U0001F4CB"},   // a four-byte character before it is no blank
        {"x\x80 ", "x\x80"},                  // a stray continuation byte is kept
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out) << "'" << in << "'";
}

}  // namespace
}  // namespace kovalith
