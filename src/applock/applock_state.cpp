// App-lock runtime operations under the record's single lock, and the lockable-file rule.
#include "applock/applock_state.h"

#include "platform/path_text.h"
#include "platform/process.h"

#include <functional>

namespace kovalith {

namespace {

// Steps over the components of a path, leaving out the empty one that a trailing separator makes.
class Components {
public:
    explicit Components(const std::filesystem::path& path) : it_(path.begin()), end_(path.end()) { skip(); }
    bool done() const { return it_ == end_; }
    const std::filesystem::path& current() const { return *it_; }
    void next() {
        ++it_;
        skip();
    }

private:
    void skip() {
        while (it_ != end_ && it_->empty()) ++it_;
    }
    std::filesystem::path::iterator it_, end_;
};

}  // namespace

size_t PathKeyHash::operator()(const std::filesystem::path& path) const noexcept {
    size_t seed = 0;
    for (Components c(path); !c.done(); c.next()) {
        const size_t h = std::hash<std::filesystem::path::string_type>{}(c.current().native());
        seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

bool PathKeyEqual::operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept {
    Components ca(a), cb(b);
    for (; !ca.done() && !cb.done(); ca.next(), cb.next()) {
        if (ca.current().native() != cb.current().native()) return false;
    }
    return ca.done() && cb.done();
}

bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix) {
    Components cp(path), cx(prefix);
    for (; !cx.done(); cp.next(), cx.next()) {
        if (cp.done() || cp.current().native() != cx.current().native()) return false;
    }
    return true;
}

void unlock_and_launch(AppLockState& state, const std::filesystem::path& app) noexcept {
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
    if (!name || name->extension() != ".app") return false;
    if (path_starts_with(path, "/System/Library/CoreServices")) return false;
    const auto exe = current_exe();
    if (!exe) return true;
    return !path_starts_with(*exe, path);
}

}  // namespace kovalith
