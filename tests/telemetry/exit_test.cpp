// A program that ends while statistics events are still being sent ends cleanly. Built without the
// test server's library, whose start-up would set up OpenSSL before the sender can.
#include "telemetry/events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Set in the children: they end with a send still under way, whose buffers the leak check would report.
bool ends_mid_send = false;

}  // namespace

// Asked by LeakSanitizer (in sanitizer builds) before its check at exit.
extern "C" int __lsan_is_turned_off() { return ends_mid_send ? 1 : 0; }

namespace kovalith {

// The race is short; enough runs make it show when the sender's threads can crash the exit. Under
// ThreadSanitizer each run's exit waits most of a second for the threads still running (to watch them
// race with it), and the sanitizer reports the race from any run in which both sides touch the shared
// state, so fewer runs show as much.
#ifdef __SANITIZE_THREAD__
constexpr int kRuns = 10;
#else
constexpr int kRuns = 100;
#endif

TEST(SenderAtExit, ProgramEndsCleanlyWhileEventsAreInFlight) {
    for (int run = 0; run < kRuns; ++run) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ends_mid_send = true;
            set_stats_endpoint({"https://127.0.0.1:1/api/events", ""});
            event_clean({"id", ConsentState::Granted}, "tui", 1, 1);
            event_clean({"id", ConsentState::Granted}, "tui", 2, 2);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << " ended with status " << status;
    }
}

}  // namespace kovalith
