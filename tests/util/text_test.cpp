#include "platform/path_text.h"
#include "util/utf8.h"

#include <gtest/gtest.h>

namespace kovalith {

TEST(Utf8, LossyReplacesEachInvalidPart) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"T\xC3\xBCrk\xC3\xA7\x65", "T\xC3\xBCrk\xC3\xA7\x65"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong form
        {"\xF0\x9F\x93\x8B", "\xF0\x9F\x93\x8B"},              // emoji above U+FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lossy_utf8(c.in), c.out) << "for " << testing::PrintToString(c.in);
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    }
}

TEST(FileNameString, LastComponent) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/ayse/belge.txt", "belge.txt"},
        {"/home/ayse/Müzik", "Müzik"},
        {"/home/ayse/Müzik/", "Müzik"},
        {"/home/ayse/.", "ayse"},
        {"/", ""},
        {"/home/..", ""},
        {"", ""},
        {"/tmp/bad\xFFname", "bad\xEF\xBF\xBDname"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_name_string(c.path), c.name) << "for " << c.path;
}

}  // namespace kovalith
