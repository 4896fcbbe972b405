/*
 * Checks run_capture, which runs a program with an argument list and returns whether it started,
 * its standard output and error, and its exit status, plus the process's own id, executable path
 * and the text of system error codes.
 */
#include "platform/errors.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace kovalith {

TEST(RunCapture, CollectsBothStreamsWithoutAShell) {
    // The argument reaches the program as one word: no shell expands or splits it.
    const auto result = run_capture("printf", {"%s|", "a b; echo injected"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.out, "a b; echo injected|");
    EXPECT_EQ(result.exit_status, 0);

    // ls exits nonzero and writes its complaint to standard error, which must land in err.
    const auto err = run_capture("ls", {"/kovalith-no-such-folder"});
    ASSERT_TRUE(err.started);
    EXPECT_NE(err.exit_status, 0);
    EXPECT_FALSE(err.err.empty());
}

TEST(RunCapture, MissingProgramIsNotStarted) {
    const auto result = run_capture("kovalith-no-such-program", {});
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.out.empty());
}

TEST(Process, OwnIdentity) {
    EXPECT_EQ(process_id(), static_cast<uint32_t>(getpid()));
    const auto exe = current_exe();
    ASSERT_TRUE(exe.has_value());
    EXPECT_EQ(exe->filename(), "test_platform");
}

TEST(OsErrorText, MessageAndCode) {
    // The text is the system message followed by the numeric code in parentheses: ENOENT is 2 and
    // EACCES is 13 here.
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace kovalith
