#include "util/path_compare.h"

#include <gtest/gtest.h>

namespace kovalith {

TEST(PathRules, InsideIsComponentWise) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/h/Downloads/a", "/h/Downloads", true},
        {"/h/Downloads", "/h/Downloads", true},
        {"/h/Downloads", "/h/Downloads/", true},
        {"/h/Downloads/", "/h/Downloads", true},
        {"/h//Downloads/./a", "/h/Downloads", true},
        {"/h/Downloads2/a", "/h/Downloads", false},
        {"/h/downloads/a", "/h/Downloads", false},
        {"/h", "/h/Downloads", false},
        {"h/Downloads", "/h/Downloads", false},
        {"/", "/", true},
        {"/anything", "/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
    EXPECT_TRUE(path_equal("/a/b/", "/a//b"));
    EXPECT_FALSE(path_equal("/a/B", "/a/b"));
}

TEST(PathRules, OrderComparesComponentsByBytes) {
    struct Case {
        const char* a;
        const char* b;
    };
    // Each `a` comes strictly before its `b`.
    const Case cases[] = {
        {"/r/a/z", "/r/b/a"},          // the first differing component decides
        {"/r/a", "/r/a/b"},            // a leading part comes first
        {"/r/a/b", "/r/a-b"},          // component order, not string order ('/' < '-' would differ)
        {"/r/B", "/r/a"},              // letter case significant, upper before lower
        {"/r/z", "/r/\xc3\xa7"},       // code point order: ç after z
        {"/r/\xc4\xb1", "/r/\xef\xbc\xa1"},  // ı (U+0131) before Ａ (U+FF21)
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(path_order(c.a, c.b) < 0) << c.a << " < " << c.b;
        EXPECT_TRUE(path_order(c.b, c.a) > 0) << c.b << " > " << c.a;
    }
    EXPECT_TRUE(path_order("/r/a/", "/r/a") == 0);

    using L = std::vector<std::filesystem::path>;
    EXPECT_TRUE(path_list_order(L{"/a", "/c"}, L{"/b"}) < 0);
    EXPECT_TRUE(path_list_order(L{"/a"}, L{"/a", "/b"}) < 0);
    EXPECT_TRUE(path_list_order(L{"/a", "/b"}, L{"/a", "/c"}) < 0);
}

}  // namespace kovalith
