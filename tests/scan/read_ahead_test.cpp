/*
 * Checks that ReadAhead, which lists folders on helper threads before the walk takes them, yields
 * exactly the pre-order walk that listing each folder in turn gives. It also checks that a
 * subfolder swapped for a link after its parent was listed is not entered, while a root given as a
 * link is followed.
 */
#include "scan/read_ahead.h"

#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace kovalith {

namespace fs = std::filesystem;

namespace {

// The pre-order walk as one line per entry, taken through the read-ahead with `helpers` threads.
std::string walk_through(const fs::path& root, size_t helpers) {
    // A stack of levels, one per open folder. `next` indexes the entries, and `next_sub` indexes
    // the pending subfolders, which must come in the same order as their folder entries.
    ReadAhead ahead(helpers);
    std::string out;
    struct Level {
        Listing listing;
        size_t next = 0;
        size_t next_sub = 0;
    };
    std::vector<Level> stack;
    if (auto listing = ahead.take(ahead.submit(root))) stack.push_back({std::move(*listing)});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.listing.entries.size()) {
            stack.pop_back();
            continue;
        }
        const DirEntry& entry = top.listing.entries[top.next++];
        out += std::string(stack.size(), ' ') + entry.name.string() + " " +
               std::to_string(static_cast<int>(entry.info.kind)) + " " + std::to_string(entry.info.size) + "\n";
        // Skipped folders have no pending listing, so `next_sub` advances only for folders that
        // will be entered.
        if (entry.info.kind != EntryKind::Dir || is_skipped_name(entry.name.native())) continue;
        // `at` throws if there are fewer pending subfolders than folder entries, so a missing
        // listing fails the test instead of reading past the end.
        auto pending = top.listing.subfolders.at(top.next_sub++);
        const fs::path dir = folder_path(pending->folder);
        if (dir.filename() != entry.name) return "subfolder out of order: " + dir.string();
        auto listing = ahead.take(pending);
        if (!listing) continue;
        // Marks the folder as a repository in the output, so a change in `has_git` between runs
        // shows up in the comparison.
        if (listing->has_git) out += std::string(stack.size(), ' ') + "(repository)\n";
        stack.push_back({std::move(*listing)});
    }
    return out;
}

}  // namespace

TEST(ReadAhead, HelpersGiveTheSameWalkAsListingInTurn) {
    test::TempDir tmp;
    std::mt19937 random(3);
    std::vector<fs::path> folders{tmp.path};
    for (int i = 0; i < 300; ++i) {
        const fs::path parent = folders[random() % folders.size()];
        const char* names[] = {"a", "b", ".h", "node_modules", ".git", "z"};
        folders.push_back(parent / (names[random() % 6] + std::to_string(i)));
        fs::create_directories(folders.back());
        test::write_file(folders.back() / "f", std::string(random() % 100, 'x'));
    }
    // Only this entry is named exactly ".git", since the random names all carry a number, so the
    // repository line depends on it.
    test::write_file(folders[5] / ".git", "");
    // The only folder named exactly "node_modules". Its child "x" must never be listed, which the
    // check below looks for as " x ".
    fs::create_directories(folders[9] / "node_modules/x");
    fs::create_symlink(folders[1], folders[2] / "link");

    const std::string expected = walk_through(tmp.path, 0);
    EXPECT_NE(expected.find("(repository)"), std::string::npos);
    EXPECT_EQ(expected.find(" x "), std::string::npos) << "a skipped folder was entered";
    // Repeated because thread timing differs from run to run. Each run must still equal the walk
    // made without helpers.
    for (int round = 0; round < 5; ++round) EXPECT_EQ(walk_through(tmp.path, 8), expected) << "round " << round;
    ReadAhead missing(2);
    // A root that cannot be listed gives no listing rather than an empty one.
    EXPECT_FALSE(missing.take(missing.submit(tmp / "missing")));
}

TEST(ReadAhead, SubfolderSwappedForALinkIsNotEntered) {
    test::TempDir tmp;
    test::write_file(tmp / "root/sub/f", "x");
    test::write_file(tmp / "elsewhere/secret", "x");
    ReadAhead ahead(0);  // no helpers: each folder is read when it is taken
    auto root = ahead.take(ahead.submit(tmp / "root"));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->subfolders.size(), 1u);
    // The root was listed before this swap, so its pending subfolder still refers to the folder
    // that was found. Taking it now must refuse the link in its place.
    fs::rename(tmp / "root/sub", tmp / "sub_moved");
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "root/sub");
    EXPECT_FALSE(ahead.take(root->subfolders[0]));

    // A root that is a link is followed.
    auto through_link = ahead.take(ahead.submit(tmp / "root/sub"));
    ASSERT_TRUE(through_link);
    ASSERT_EQ(through_link->entries.size(), 1u);
    EXPECT_EQ(through_link->entries[0].name, "secret");
}

}  // namespace kovalith
