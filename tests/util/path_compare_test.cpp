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
}

TEST(PathRules, EqualPathsHashAlike) {
    const struct {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"/a/b/", "/a//b", true},
        {"/a/./b", "/a/b", true},
        {"a/.", "a", true},
        {"//a", "/a", true},
        {"/a/B", "/a/b", false},
        {"/a/b", "a/b", false},
        {"/a/b", "/a/b/c", false},
        {"/a/../b", "/b", false},  // ".." is a name here: a link can make it lead elsewhere
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        if (c.equal) {
            EXPECT_EQ(path_components_hash(c.a), path_components_hash(c.b)) << c.a << " vs " << c.b;
        }
    }
}

// The exact variant: the hash must agree with `==` on paths, or a table would miss an equal path.
TEST(PathRules, ExactEqualityIsPathEqualityAndHashesAlike) {
    const char* paths[] = {"/a/b", "/a//b", "//a/b", "/a/b/", "/a/b//", "a/b", "/a/./b", "/a/b/.", "", "/", "//"};
    for (const char* x : paths)
        for (const char* y : paths) {
            const std::filesystem::path a(x), b(y);
            EXPECT_EQ(same_path(a, b), a == b) << "'" << x << "' and '" << y << "'";
            if (a == b) {
                EXPECT_EQ(path_text_hash(a), path_text_hash(b)) << "'" << x << "' and '" << y << "'";
            }
        }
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
