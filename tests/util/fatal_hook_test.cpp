/*
 * Checks in a forked child that the hook given to `set_fatal_error_hook` runs before
 * `spawn_detached` prints its failure and aborts. The child sends standard error into a pipe and
 * sets a process limit of 0 so that no thread can start. Exit code 3 marks a failed setup, not a
 * test result.
 */
#include "util/thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace kovalith {
namespace {

void write_marker() { (void)!write(STDERR_FILENO, "hook\n", 5); }

TEST(FatalHook, RunsBeforeTheSpawnFailureIsPrinted) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        set_fatal_error_hook(write_marker);
        // No new thread may start for an unprivileged user with a process limit of 0.
        rlimit none{0, 0};
        if (!test::drop_privileges() || setrlimit(RLIMIT_NPROC, &none) != 0) _exit(3);
        spawn_detached([] {});
        _exit(0);
    }
    // The parent closes its write end so that `read` sees end of file once the child is gone.
    close(fds[1]);
    std::string err;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(err, "hook\nfailed to spawn thread\n");
}

}  // namespace
}  // namespace kovalith
