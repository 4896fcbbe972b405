// The walker's folder tree: folders reached by their names, a bounded set of descriptors, reopening.
#include "platform/folder_tree.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace kovalith {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const OpenFolder& folder) {
    std::vector<std::string> out;
    for (const DirEntry& entry : folder.list()) out.push_back(entry.name.native());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(FolderTree, ListsEntriesWithKindsAndSizesWithoutFollowingLinks) {
    test::TempDir dir;
    test::write_file(dir / "a.txt", "12345");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "sub", dir / "link");
    const fs::path odd("bad\xFFname");
    test::write_file(dir / odd, "x");

    FolderTree tree;
    const auto open = tree.open(tree.root(dir.path, false));
    ASSERT_TRUE(open) << open.error().text();
    std::map<std::string, EntryInfo> seen;
    int error = -1;
    for (const DirEntry& entry : open->list(&error)) seen[entry.name.native()] = entry.info;
    EXPECT_EQ(error, 0);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen["a.txt"].kind, EntryKind::File);
    EXPECT_EQ(seen["a.txt"].size, 5u);
    EXPECT_EQ(seen["sub"].kind, EntryKind::Dir);
    EXPECT_EQ(seen["link"].kind, EntryKind::Link);
    EXPECT_EQ(seen[odd.native()].size, 1u);
    EXPECT_EQ(entry_info(dir / "link", false)->kind, EntryKind::Link);
    EXPECT_EQ(entry_info(dir / "link", true)->kind, EntryKind::Dir);
}

// Forty subfolders known at once, in a tree that keeps a single descriptor beside the one in use: the
// parent's is closed and reopened by its name for each of them, and every subfolder is still listed.
TEST(FolderTree, KeepsFewDescriptorsAndReopensFoldersByTheirNames) {
    test::TempDir dir;
    for (int i = 0; i < 40; ++i) test::write_file(dir / "a" / "b" / ("s" + std::to_string(i)) / "f", "x");
    FolderTree tree(1);
    const FolderRef root = tree.root(dir.path, true);
    const FolderRef a = tree.child(root, "a");
    const FolderRef b = tree.child(a, "b");
    std::vector<FolderRef> subfolders;
    {
        const auto open = tree.open(b);
        ASSERT_TRUE(open) << open.error().text();
        for (const DirEntry& entry : open->list()) subfolders.push_back(tree.child(b, entry.name));
    }
    ASSERT_EQ(subfolders.size(), 40u);
    // Other folders of the tree push `b` out of its kept descriptors.
    std::vector<FolderRef> others;
    for (int i = 0; i < 40; ++i) {
        others.push_back(tree.child(subfolders[static_cast<size_t>(i)], "missing"));
        const auto open = tree.open(subfolders[static_cast<size_t>(i)]);
        ASSERT_TRUE(open) << "subfolder " << i << ": " << open.error().text();
        EXPECT_EQ(names(*open), std::vector<std::string>{"f"});
        EXPECT_LE(tree.open_count(), 2u);
    }
}

TEST(FolderTree, NeverOpensThroughALinkBelowTheRoot) {
    test::TempDir dir;
    test::write_file(dir / "real" / "inside", "x");
    test::write_file(dir / "plain", "x");
    fs::create_directory_symlink(dir / "real", dir / "link");
    FolderTree tree;
    const FolderRef root = tree.root(dir / "link", true);  // a root given as a link is followed
    {
        const auto open = tree.open(root);
        ASSERT_TRUE(open);
        EXPECT_EQ(names(*open), std::vector<std::string>{"inside"});
    }
    const FolderRef top = tree.root(dir.path, true);
    struct Case {
        const char* name;
        int error;
    };
    for (const Case& c : {Case{"link", ENOTDIR}, Case{"plain", ENOTDIR}, Case{"missing", ENOENT}}) {
        const auto open = tree.open(tree.child(top, c.name));
        ASSERT_FALSE(open) << c.name;
        EXPECT_EQ(open.error(), SystemError(c.error)) << c.name;
    }
    for (const char* name : {"link", "plain", "missing"}) EXPECT_FALSE(tree.open(tree.root(dir / name, false))) << name;
    EXPECT_TRUE(tree.open(tree.root(dir / "real", false)));
}

// A folder that was opened once and then replaced by another folder of the same name is gone: the
// other folder is not taken for it.
TEST(FolderTree, AFolderReplacedUnderItsNameIsNotReopened) {
    test::TempDir dir;
    test::write_file(dir / "sub" / "first", "x");
    FolderTree tree(1);
    const FolderRef root = tree.root(dir.path, true);
    const FolderRef sub = tree.child(root, "sub");
    ASSERT_TRUE(tree.open(sub));
    EXPECT_EQ(tree.open_count(), 0u) << "nothing is kept once no subfolder wants a descriptor";
    fs::rename(dir / "sub", dir / "moved");
    test::write_file(dir / "sub" / "second", "x");
    const auto replaced = tree.open(sub);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), SystemError(ENOENT));

    // The parent of an open folder is reached through "..", and only while it is still that parent.
    const FolderRef moved_sub = tree.child(root, "moved");
    const auto moved = tree.open(moved_sub);
    ASSERT_TRUE(moved);
    const auto parent = tree.open_parent(*moved);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->id(), tree.open(root)->id());
    const auto root_open = tree.open(root);
    const auto above_root = tree.open_parent(*root_open);
    ASSERT_FALSE(above_root);
    EXPECT_EQ(above_root.error(), SystemError(EINVAL));
}

}  // namespace kovalith
