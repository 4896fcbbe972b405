// Starting detached worker threads, and the shared counters they report progress through.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kovalith {

using Counter = std::shared_ptr<std::atomic<uint64_t>>;

inline Counter make_counter() { return std::make_shared<std::atomic<uint64_t>>(0); }

// Runs `work` on a new thread that is detached at once. A thread that cannot be started ends the
// program with "failed to spawn thread".
void spawn_detached(std::function<void()> work);

// Registers a function that runs once before the message of a fatal error such as "failed to spawn
// thread" is printed, so that a full-screen program can restore its console first. A later call
// replaces the hook; nothing (nullptr) removes it.
void set_fatal_error_hook(void (*hook)());

}  // namespace kovalith
