#include "platform/dir_listing.h"
#include "platform/file_io.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace kovalith {

TEST(DirReader, ListsEntriesWithKindsAndSizesWithoutFollowingLinks) {
    test::TempDir dir;
    test::write_file(dir / "a.txt", "12345");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "sub", dir / "link");
    std::filesystem::path odd("bad\xFFname");
    test::write_file(dir / odd, "x");

    auto reader = DirReader::open(dir.path);
    ASSERT_TRUE(reader.has_value());
    std::map<std::string, EntryInfo> seen;
    while (auto entry = reader->next()) seen[entry->name.native()] = entry->info;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen["a.txt"].kind, EntryKind::File);
    EXPECT_EQ(seen["a.txt"].size, 5u);
    EXPECT_EQ(seen["sub"].kind, EntryKind::Dir);
    EXPECT_EQ(seen["link"].kind, EntryKind::Link);
    EXPECT_EQ(seen[odd.native()].size, 1u);

    EXPECT_FALSE(DirReader::open(dir / "a.txt").has_value());
    EXPECT_FALSE(DirReader::open(dir / "missing").has_value());
    // A root given as a link is followed.
    EXPECT_TRUE(DirReader::open(dir / "link").has_value());
    EXPECT_FALSE(DirReader::open(dir / "link", false).has_value());
    EXPECT_TRUE(DirReader::open(dir / "sub", false).has_value());
    EXPECT_EQ(entry_info(dir / "link", false)->kind, EntryKind::Link);
    EXPECT_EQ(entry_info(dir / "link", true)->kind, EntryKind::Dir);
}

TEST(DirReader, OpensSubfoldersRelativelyAndNeverThroughALink) {
    test::TempDir dir;
    test::write_file(dir / "sub" / "inner.txt", "abc");
    test::write_file(dir / "plain.txt", "x");
    std::filesystem::create_symlink(dir / "sub", dir / "link");

    auto reader = DirReader::open(dir.path);
    ASSERT_TRUE(reader.has_value());
    auto child = reader->open_child("sub");
    ASSERT_TRUE(child.has_value());
    auto entry = child->next();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, "inner.txt");
    EXPECT_EQ(entry->info.size, 3u);
    EXPECT_FALSE(child->next().has_value());

    EXPECT_FALSE(reader->open_child("link").has_value());
    EXPECT_FALSE(reader->open_child("plain.txt").has_value());
    EXPECT_FALSE(reader->open_child("missing").has_value());
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const auto target = dir / "telemetry";
    test::write_file(target, "old content that is longer");
    EXPECT_EQ(write_file_atomic(target, "new\n"), std::nullopt);
    EXPECT_EQ(read_whole_file(target), "new\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    EXPECT_EQ(write_file_atomic(dir / "missing" / "file", "x"), SystemError(ENOENT));
}

}  // namespace kovalith
