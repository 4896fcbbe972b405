// The walker's folder tree: folders reached by their names, a bounded set of descriptors, reopening.
#include "platform/folder_tree.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>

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

// Forty subfolders known at once, in a tree that keeps a single descriptor beside the one in use: the
// parent's is closed and reopened by its name for each of them, and every subfolder is still listed.
TEST(FolderTree, KeepsFewDescriptorsAndReopensFoldersByTheirNames) {
    test::TempDir dir;
    for (int i = 0; i < 40; ++i) test::write_file(dir / "a" / "b" / ("s" + std::to_string(i)) / "f", "x");
    FolderTree tree(1);
    const FolderRef root = tree.root(dir.path, true);
    const FolderRef a = tree.child(root, "a");
    const FolderRef b = tree.child(a, "b");
    int error = 0;
    std::vector<FolderRef> subfolders;
    {
        const OpenFolder open = tree.open(b, error);
        ASSERT_TRUE(open) << error;
        for (const DirEntry& entry : open.list()) subfolders.push_back(tree.child(b, entry.name));
    }
    ASSERT_EQ(subfolders.size(), 40u);
    // Other folders of the tree push `b` out of its kept descriptors.
    std::vector<FolderRef> others;
    for (int i = 0; i < 40; ++i) {
        others.push_back(tree.child(subfolders[static_cast<size_t>(i)], "missing"));
        OpenFolder open = tree.open(subfolders[static_cast<size_t>(i)], error);
        ASSERT_TRUE(open) << "subfolder " << i << ": " << error;
        EXPECT_EQ(names(open), std::vector<std::string>{"f"});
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
    int error = 0;
    {
        const OpenFolder open = tree.open(root, error);
        ASSERT_TRUE(open);
        EXPECT_EQ(names(open), std::vector<std::string>{"inside"});
    }
    const FolderRef top = tree.root(dir.path, true);
    struct Case {
        const char* name;
        int error;
    };
    for (const Case& c : {Case{"link", ENOTDIR}, Case{"plain", ENOTDIR}, Case{"missing", ENOENT}}) {
        error = 0;
        EXPECT_FALSE(tree.open(tree.child(top, c.name), error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_FALSE(tree.open(tree.root(dir / "link", false), error));
}

// A folder that was opened once and then replaced by another folder of the same name is gone: the
// other folder is not taken for it.
TEST(FolderTree, AFolderReplacedUnderItsNameIsNotReopened) {
    test::TempDir dir;
    test::write_file(dir / "sub" / "first", "x");
    FolderTree tree(1);
    const FolderRef root = tree.root(dir.path, true);
    const FolderRef sub = tree.child(root, "sub");
    int error = 0;
    ASSERT_TRUE(tree.open(sub, error));
    EXPECT_EQ(tree.open_count(), 0u) << "nothing is kept once no subfolder wants a descriptor";
    fs::rename(dir / "sub", dir / "moved");
    test::write_file(dir / "sub" / "second", "x");
    EXPECT_FALSE(tree.open(sub, error));
    EXPECT_EQ(error, ENOENT);

    // The parent of an open folder is reached through "..", and only while it is still that parent.
    const FolderRef moved_sub = tree.child(root, "moved");
    const OpenFolder moved = tree.open(moved_sub, error);
    ASSERT_TRUE(moved);
    const OpenFolder parent = tree.open_parent(moved, error);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent.id(), tree.open(root, error).id());
}

}  // namespace kovalith
