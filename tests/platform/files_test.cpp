#include "platform/file_io.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kovalith {

TEST(File, ReadsFromWhereItWasMovedTo) {
    test::TempDir dir;
    test::write_file(dir / "f", "0123456789");
    uint64_t size = 0;
    auto file = File::open_regular(dir / "f", size);
    ASSERT_TRUE(file);
    char buffer[16] = {};
    for (const auto& [offset, rest] : {std::pair<uint64_t, std::string>{7, "789"}, {0, "0123456789"}, {10, ""}, {25, ""}}) {
        EXPECT_EQ(file->seek(offset), std::nullopt) << offset;
        const auto got = file->read(buffer, sizeof buffer);
        ASSERT_TRUE(got) << offset;
        EXPECT_EQ(std::string(buffer, *got), rest) << offset;
    }
    EXPECT_EQ(file->seek(uint64_t{1} << 63), SystemError(EINVAL));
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
