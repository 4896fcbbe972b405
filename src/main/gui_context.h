// Repaint requests: the one thing worker threads may ask of the window, from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kovalith {

// What the frame loop shares with the workers. Both calls are safe from any thread and never block.
class GuiContext {
public:
    virtual ~GuiContext() = default;
    // Draw another frame as soon as possible.
    virtual void request_repaint() = 0;
    // Draw another frame within `delay`; of several delayed requests the earliest deadline holds.
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

using Gui = std::shared_ptr<GuiContext>;

// The repaint requests of a real window: an immediate request wakes the loop through `wake` (the window
// library's empty event); the loop asks how long it may sleep before its next frame.
class RepaintSchedule final : public GuiContext {
public:
    using Clock = std::chrono::steady_clock;

    // `wake` must be callable from any thread; it makes the loop's wait return.
    explicit RepaintSchedule(std::function<void()> wake);

    void request_repaint() override;
    void request_repaint_after(std::chrono::milliseconds delay) override;

    // How long the loop may sleep at `now`: zero when a frame is due, nothing when it may sleep until the
    // next input event.
    std::optional<Clock::duration> sleep_time(Clock::time_point now) const;

    // Stops all wake-ups for good; after it returns `wake` is never called again (the window library may
    // then shut down while workers still ask for repaints).
    void close();

    // Marks the start of a frame at `now`: the due requests are served by it. Call on the loop's thread,
    // which becomes the thread whose delayed requests need no wake-up. Returns true when an immediate
    // request was waiting: something new (a worker's message) is drawn by this frame.
    bool frame_started(Clock::time_point now);

private:
    static constexpr int64_t kNever = INT64_MAX;

    void wake();

    std::mutex wake_mutex_;
    bool closed_ = false;
    std::function<void()> wake_;
    std::atomic<bool> immediate_{false};
    std::atomic<int64_t> deadline_ns_{kNever};
    std::atomic<std::thread::id> loop_thread_{};
};

}  // namespace kovalith
