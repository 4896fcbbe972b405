/*
 * Tests `select_category` and `selection_map` on small lists built by the helpers below, which fix
 * every size at 1 and vary only path, group, selection and category. `flags` renders the selection
 * as one y/n letter per item in list order, so each expected string reads position by position.
 */
#include "scan/selection.h"

#include <gtest/gtest.h>

#include <string>

namespace kovalith {

namespace {

FoundItem dup(const char* path, uint64_t group, bool selected = false) {
    return FoundItem{path, 1, group, selected, Category::Duplicate};
}
// Non-duplicate items all share group 0.
FoundItem item(const char* path, Category category, bool selected = false) {
    return FoundItem{path, 1, 0, selected, category};
}

std::string flags(const std::vector<FoundItem>& items) {
    std::string out;
    for (const auto& i : items) out += i.selected ? 'y' : 'n';
    return out;
}

}  // namespace

TEST(SelectCategory, FirstCopyOfEveryGroupStaysUnselected) {
    std::vector<FoundItem> items{dup("/a", 1), dup("/b", 1), dup("/c", 1), dup("/d", 2), dup("/e", 2)};
    select_category(items, Category::Duplicate, true);
    // Group 1 is /a,/b,/c and group 2 is /d,/e: the first of each (/a, /d) stays n and the rest
    // turn y, giving "nyyny".
    EXPECT_EQ(flags(items), "nyyny");
    select_category(items, Category::Duplicate, true);  // the same again gives the same
    EXPECT_EQ(flags(items), "nyyny");
    select_category(items, Category::Duplicate, false);
    EXPECT_EQ(flags(items), "nnnnn");

    // After the copies were reordered, the one that now comes first is left unselected.
    std::vector<FoundItem> moved{dup("/b", 1), dup("/c", 2), dup("/a", 1), dup("/d", 2)};
    // Here /b is the first of group 1 and /c the first of group 2, so only the later /a and /d
    // turn y.
    select_category(moved, Category::Duplicate, true);
    EXPECT_EQ(flags(moved), "nnyy");
}

TEST(SelectCategory, AllCategoriesAndSingleCategories) {
    const std::vector<FoundItem> base{item("/j", Category::Junk), dup("/a", 1, true), dup("/b", 1),
                                      item("/o", Category::OldDownload), item("/l", Category::Large),
                                      dup("/c", 2), dup("/d", 2)};
    struct Case {
        Category category;
        bool on;
        const char* expected;
    };
    // With kAllCategories on, /a's earlier selection is cleared because it is the first of group
    // 1; a single category such as Junk leaves /a's y untouched.
    const Case cases[] = {
        {kAllCategories, true, "ynyyyny"},
        {kAllCategories, false, "nnnnnnn"},
        {Category::Junk, true, "yynnnnn"},
        {Category::Large, true, "nynnynn"},
        {Category::OldDownload, false, "nynnnnn"},
        {static_cast<Category>(7), true, "nynnnnn"},  // a byte no item carries changes nothing
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of `base`, so no case sees another's changes.
        auto items = base;
        select_category(items, c.category, c.on);
        EXPECT_EQ(flags(items), c.expected) << static_cast<int>(c.category) << " " << c.on;
    }
}

// The lookup the carry-over of a selection is defined by; the carry-over itself is tested with the
// session, where `restore_selection` lives.
TEST(SelectionMap, HoldsTheLastOccurrenceOfEachPathFoundComponentWise) {
    const std::vector<FoundItem> previous{
        item("/j1", Category::Junk, false),
        dup("/d2", 1, true),
        item("/moved", Category::Large, true),
        item("/twice", Category::Junk, true),
        item("/twice", Category::Junk, false),  // the later occurrence wins
        item("/a//b", Category::Junk, false),
    };
    const auto map = selection_map(previous);
    // Six entries, but "/twice" appears twice, so five keys.
    EXPECT_EQ(map.size(), 5u);
    // previous[3] is the first "/twice", marked true; its path still looks up the false of the
    // later entry.
    EXPECT_EQ(map.at(std::cref(previous[3].path)), (std::pair{Category::Junk, false}));
    EXPECT_EQ(map.at(std::cref(previous[2].path)), (std::pair{Category::Large, true}));
    const std::filesystem::path same("/a/b"), other_case("/a/B"), trailing("/a/b/");
    EXPECT_TRUE(map.contains(std::cref(same))) << "'/a//b' is '/a/b' component by component";
    EXPECT_FALSE(map.contains(std::cref(other_case))) << "letter case counts";
    EXPECT_FALSE(map.contains(std::cref(trailing))) << "a trailing separator is a component of its own";
    EXPECT_TRUE(selection_map({}).empty());
}

}  // namespace kovalith
