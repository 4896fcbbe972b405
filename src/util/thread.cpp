// Detached worker threads.
#include "util/thread.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kovalith {

void spawn_detached(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

}  // namespace kovalith
