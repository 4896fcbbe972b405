#include "platform/file_io.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kovalith {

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
