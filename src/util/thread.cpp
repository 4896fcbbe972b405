// Detached worker threads.
#include "util/thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kovalith {

namespace {
// It is taken with an atomic exchange on failure, so the hook runs at most once, even when several
// spawns fail at once.
std::atomic<void (*)()> g_fatal_error_hook{nullptr};
}  // namespace

void set_fatal_error_hook(void (*hook)()) { g_fatal_error_hook = hook; }

void spawn_detached(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        // The hook runs before the message, so the console can be restored first.
        if (auto hook = g_fatal_error_hook.exchange(nullptr)) hook();
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

}  // namespace kovalith
