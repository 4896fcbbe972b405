// The repaint schedule of the real window.
#include "gui_context.h"

#include <utility>

namespace kovalith {

namespace {
int64_t to_ns(RepaintSchedule::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
}  // namespace

RepaintSchedule::RepaintSchedule(std::function<void()> wake) : wake_(std::move(wake)) {}

void RepaintSchedule::wake() {
    std::lock_guard lock(wake_mutex_);
    if (!closed_) wake_();
}

void RepaintSchedule::close() {
    std::lock_guard lock(wake_mutex_);
    closed_ = true;
}

void RepaintSchedule::request_repaint() {
    immediate_.store(true);
    // The loop's own requests are seen before it sleeps; others must interrupt the wait.
    if (std::this_thread::get_id() != loop_thread_.load()) wake();
}

void RepaintSchedule::request_repaint_after(std::chrono::milliseconds delay) {
    const int64_t due = to_ns(Clock::now() + delay);
    int64_t held = deadline_ns_.load();
    while (due < held && !deadline_ns_.compare_exchange_weak(held, due)) {
    }
    // A sleeping loop computed its wait from the later deadline: wake it so it waits again, shorter.
    if (due < held && std::this_thread::get_id() != loop_thread_.load()) wake();
}

std::optional<RepaintSchedule::Clock::duration> RepaintSchedule::sleep_time(Clock::time_point now) const {
    if (immediate_.load()) return Clock::duration::zero();
    const int64_t due = deadline_ns_.load();
    if (due == kNever) return std::nullopt;
    const int64_t left = due - to_ns(now);
    return left <= 0 ? Clock::duration::zero() : std::chrono::nanoseconds(left);
}

bool RepaintSchedule::frame_started(Clock::time_point now) {
    loop_thread_.store(std::this_thread::get_id());
    const bool immediate = immediate_.exchange(false);
    int64_t held = deadline_ns_.load();
    while (held != kNever && held <= to_ns(now) && !deadline_ns_.compare_exchange_weak(held, kNever)) {
    }
    return immediate;
}

}  // namespace kovalith
