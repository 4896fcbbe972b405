// The app lock's runtime record shared with an app-lock service, and which files may be locked.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "util/path_compare.h"

namespace kovalith {

// The runtime record, owned jointly through std::shared_ptr. Every access to the fields goes through
// `mutex`; nothing of it is ever saved.
struct AppLockState {
    std::mutex mutex;
    std::vector<std::filesystem::path> locked_apps;
    // Keyed by the paths' components: doubled and trailing separators make no difference, letter case does.
    std::unordered_map<std::filesystem::path, std::chrono::steady_clock::time_point, PathComponentsHash,
                       PathComponentsEqual>
        unlocked_at;  // when each application was last opened with the password
    std::unordered_set<std::filesystem::path, PathComponentsHash, PathComponentsEqual>
        blocked;  // held back for the password
};

// Under the lock: records now (monotonic) as the application's unlock time, replacing an earlier one,
// removes it from `blocked` and starts the system's "open" program with the path as its only argument
// (no shell, not waited for; a failure to start is ignored). Ends the program if it cannot finish.
void unlock_and_launch(AppLockState& state, const std::filesystem::path& app) noexcept;

// Under the lock: removes the application from `blocked`; starts nothing.
void allow_app(AppLockState& state, const std::filesystem::path& app) noexcept;

// Under the lock: replaces `locked_apps` by `apps`; the unlock times and `blocked` stay.
void set_locked_apps(AppLockState& state, std::vector<std::filesystem::path> apps) noexcept;

// True when the file may be locked: its extension is exactly "app", it does not lie in
// "/System/Library/CoreServices" (whole components) and it is not the running program's executable
// or one of its folders. An executable path that cannot be read is no obstacle.
bool is_lockable_app(const std::filesystem::path& path);

// True when `path` begins with all components of `prefix`, compared whole (the same path counts).
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix);

}  // namespace kovalith
