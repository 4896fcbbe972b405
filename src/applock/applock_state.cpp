// App-lock runtime operations under the record's single lock, and the lockable-file rule.
#include "applock/applock_state.h"

#include "platform/path_text.h"
#include "platform/process.h"
#include "util/path_compare.h"

namespace kovalith {

// Kept as its own name over path_inside; is_lockable_app relies on it for both of its
// whole-component tests.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix) {
    return path_inside(path, prefix);
}

void unlock_and_launch(AppLockState& state, const std::filesystem::path& app) noexcept {
    // The unlock time and the removal from `blocked` happen under one lock, so any reader holding
    // the mutex sees both changes or neither.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.unlocked_at.insert_or_assign(app, std::chrono::steady_clock::now());
    state.blocked.erase(app);
    (void)spawn_program(open_program(), {app.native()});
}

void allow_app(AppLockState& state, const std::filesystem::path& app) noexcept {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.blocked.erase(app);
}

void set_locked_apps(AppLockState& state, std::vector<std::filesystem::path> apps) noexcept {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.locked_apps = std::move(apps);
}

bool is_lockable_app(const std::filesystem::path& path) {
    const auto name = last_name(path);
    // A path without a last name, such as the root, is rejected here, as is any name whose
    // extension is not ".app".
    if (!name || name->extension() != ".app") return false;
    if (path_starts_with(path, "/System/Library/CoreServices")) return false;
    const auto exe = current_exe();
    // When the program cannot read its own path, it has nothing to exclude, so the file counts as
    // lockable.
    if (!exe) return true;
    // Rejects the bundle that holds the running program: an executable
    // /Applications/K.app/Contents/MacOS/k starts with /Applications/K.app, so that path gives
    // false.
    return !path_starts_with(*exe, path);
}

}  // namespace kovalith
