// Speed test: block sizes and progress, the file guard, creation errors and the fill pattern.
#include "speedtest/speed_test.h"

#include "platform/process.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace kovalith {

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// An empty folder after a run shows the speed test removed its file.
bool folder_is_empty(const std::filesystem::path& folder) {
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

}  // namespace

TEST(SpeedTest, PatternStartsWithTheFixedBytesEveryTime) {
    std::vector<unsigned char> block(kSpeedTestBlock);
    fill_speed_test_pattern(block);
    const unsigned char expected[] = {0xAD, 0x76, 0x36, 0x74, 0xEC, 0x79, 0xCF, 0xEA};
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(block[i], expected[i]) << "byte " << i;
    std::vector<unsigned char> again(kSpeedTestBlock);
    fill_speed_test_pattern(again);
    // Two fills of fresh blocks match, so the pattern comes out the same on every call.
    EXPECT_EQ(block, again);
    // The file name carries this process's id.
    EXPECT_EQ(speed_test_file_name(), ".kovalith-speedtest-" + std::to_string(getpid()));
}

TEST(SpeedTest, ZeroBytesStillRunsAllPhasesAndGivesZeroSpeeds) {
    test::TempDir dir;
    auto progress = make_counter();
    const auto outcome = speed_test(dir.path, 0, progress);
    ASSERT_TRUE(outcome.result.has_value()) << outcome.error->text();
    EXPECT_EQ(outcome.result->write_bps, 0.0);
    EXPECT_EQ(outcome.result->read_bps, 0.0);
    // Nothing is written or read, so the counter stays at 0, both speeds are 0, and the file is
    // still removed.
    EXPECT_EQ(progress->load(), 0u);
    EXPECT_TRUE(folder_is_empty(dir.path));
}

// The counter, watched while the test runs, only ever shows whole write blocks (8, 16, 20 MiB), then
// 20 MiB plus the bytes read so far, rising, and ends at twice the total.
TEST(SpeedTest, TwentyMebibytesProgressInWholeBlocksThenReads) {
    test::TempDir dir;
    const uint64_t total = 20 * kMiB;
    auto progress = make_counter();
    std::atomic<bool> done{false};
    std::vector<uint64_t> seen;
    // The watcher busy-polls the counter and records each value that differs from the last one it
    // saw. It can miss quick steps but never records a value twice in a row.
    std::thread watcher([&] {
        // ~0 is never a progress value here, so the first read is always recorded.
        uint64_t last = ~0ULL;
        while (!done.load()) {
            const uint64_t value = progress->load();
            if (value != last) seen.push_back(value);
            last = value;
        }
    });
    const auto outcome = speed_test(dir.path, total, progress);
    done = true;
    watcher.join();

    ASSERT_TRUE(outcome.result.has_value()) << outcome.error->text();
    EXPECT_GT(outcome.result->write_bps, 0.0);
    EXPECT_GT(outcome.result->read_bps, 0.0);
    // Progress adds the written bytes to the read bytes, so 20 MiB ends at 40 MiB.
    EXPECT_EQ(progress->load(), 2 * total);
    uint64_t previous = 0;
    for (const uint64_t value : seen) {
        EXPECT_GE(value, previous);
        previous = value;
        // At or below total, the counter is still in the write phase. Written in 8 MiB blocks, 20
        // MiB goes as 8 + 8 + 4, so only 0, 8, 16 and 20 MiB may appear.
        if (value <= total) {
            EXPECT_TRUE(value == 0 || value == 8 * kMiB || value == 16 * kMiB || value == 20 * kMiB)
                << "write progress " << value;
        }
    }
    EXPECT_TRUE(folder_is_empty(dir.path));
}

TEST(SpeedTest, LeftoverFileIsTruncatedReusedAndRemoved) {
    test::TempDir dir;
    const auto leftover = dir / speed_test_file_name();
    // A 3 MiB leftover with the very name the test uses.
    test::write_file(leftover, std::string(3 * kMiB, 'x'));
    auto progress = make_counter();
    const uint64_t total = 4096;
    const auto outcome = speed_test(dir.path, total, progress);
    ASSERT_TRUE(outcome.result.has_value()) << outcome.error->text();
    // Read back exactly what was written: the old 3 MiB were cut off.
    EXPECT_EQ(progress->load(), 2 * total);
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST(SpeedTest, MissingFolderEndsWithTheCreationError) {
    test::TempDir dir;
    auto progress = make_counter();
    const auto outcome = speed_test(dir / "missing", kMiB, progress);
    EXPECT_FALSE(outcome.result.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    // A missing folder fails at creation with ENOENT, whose text carries the number 2.
    EXPECT_EQ(outcome.error->code(), ENOENT);
    EXPECT_NE(outcome.error->text().find("(os error 2)"), std::string::npos) << outcome.error->text();
    EXPECT_EQ(progress->load(), 0u);
    EXPECT_TRUE(folder_is_empty(dir.path));
}

TEST(SpeedTest, ReadOnlyFolderEndsWithTheCreationErrorAndLeavesNoFile) {
    test::TempDir dir;
    const auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    // The outer folder stays traversable for the dropped user, while locked can be listed but
    // takes no new files.
    chmod(dir.path.c_str(), 0755);
    chmod(folder.c_str(), 0555);
    // Runs in a child so that dropping privileges leaves the test process as it was. A privileged
    // user could still write into the folder.
    const std::string failure = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "could not drop privileges";
        auto progress = make_counter();
        const auto outcome = speed_test(folder, kMiB, progress);
        if (outcome.result) return "the test ran in a read-only folder";
        if (!outcome.error) return "a failed test without its error";
        if (outcome.error->code() != EACCES) return "unexpected error: " + outcome.error->text();
        if (outcome.error->text().find("(os error 13)") == std::string::npos) return "text: " + outcome.error->text();
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(folder_is_empty(folder));
}

}  // namespace kovalith

namespace kovalith {

// Under a file-size limit below the test's length (`ulimit -f`), the write fails and is reported as such
// instead of the signal ending the program, and the test file is gone.
TEST(SpeedTest, AFileSizeLimitEndsWithTooLargeAndLeavesNoFile) {
    test::TempDir dir;
    const std::string message = test::in_child([&]() -> std::string {
        // With the signal ignored, a write past the limit fails with an error instead of ending
        // the child.
        ignore_file_size_signal();
        // A 1 MiB limit, far below the 20 MiB the test writes.
        const rlimit limit{kMiB, kMiB};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
        auto progress = make_counter();
        const auto outcome = speed_test(dir.path, 20 * kMiB, progress);
        if (outcome.result) return "the test passed the file-size limit";
        if (!outcome.error) return "a failed test without its error";
        // The error text is the system message followed by the error number 27.
        if (outcome.error->text() != "File too large (os error 27)") return "error text: " + outcome.error->text();
        if (!folder_is_empty(dir.path)) return "the test file was left behind";
        return "";
    });
    EXPECT_EQ(message, "");
}

}  // namespace kovalith
