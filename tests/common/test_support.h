// Shared test helpers: temporary folders, small files, and running a check in a child process.
#pragma once

#include "platform/folder_tree.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/magic.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kovalith::test {

// A folder in memory (the shared-memory tmpfs) where there is one to write to, else the system's temporary
// folder: for tests of many folders whose subject is not the file system, which a disk makes slow.
inline std::filesystem::path memory_folder() {
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A fresh folder under the system's temporary folder (or under `base`), removed with everything in it at
// the end.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / "kovalith-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path / p; }
};

// Writes `content` to `path`, creating parent folders.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when anything, a dangling link included, stands at `path`.
inline bool present(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// Creates `depth` nested folders named `name` below the folder `root`, each relative to the one above
// (so the whole path may be far longer than the system accepts), and calls `at_level` with the open
// folder of every level, `root` (level 0) and the deepest (level `depth`) included. False on failure.
inline bool make_deep_chain(const std::filesystem::path& root, size_t depth, const std::string& name,
                            const std::function<void(int folder, size_t level)>& at_level) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t level = 0; fd >= 0; ++level) {
        if (at_level) at_level(fd, level);
        if (level == depth) break;
        const int next = mkdirat(fd, name.c_str(), 0755) == 0 ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
        close(fd);
        fd = next;
    }
    if (fd < 0) return false;
    close(fd);
    return true;
}

// A thread stack far too small for a walk that recursed once per level of a chain some thousands deep,
// and ample for one that does not (the sanitizers' frames are larger).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr size_t kSmallStack = size_t{1} << 20;
#else
inline constexpr size_t kSmallStack = size_t{256} << 10;
#endif

// Runs `work` on a new thread with a stack of `stack_bytes`, and gives every thread started meanwhile
// without a stack size of its own (so the helpers of `work`) the same; waits for it to end. False when
// the thread could not be started. Changes a process-wide default: call it in a test's own process.
inline bool on_small_stack(size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attr, saved;
    if (pthread_getattr_default_np(&saved) != 0) return false;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_setattr_default_np(&attr);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)) == 0;
    if (started) pthread_join(thread, nullptr);
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&attr);
    pthread_attr_destroy(&saved);
    return started;
}

// Writes `content` to the new file `name` in the open folder `folder`.
inline void write_at(int folder, const std::string& name, const std::string& content) {
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!write(fd, content.data(), content.size());
    close(fd);
}

// Runs `check` in a forked child and returns what it returned: the empty text when all held, else a
// description of the failure. Use it where the subject caches process-wide state (GLib's home folder)
// or must run with other credentials.
inline std::string in_child(const std::function<std::string()>& check) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string message = check();
        (void)!write(fds[1], message.data(), message.size());
        close(fds[1]);
        _exit(message.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string message;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child crashed: " + message;
    if (WEXITSTATUS(status) != 0 && message.empty()) return "child failed";
    return message;
}

// The entries of the folder at `path` in listing order (a final link there followed); none when it
// cannot be listed.
inline std::vector<DirEntry> list_folder_entries(const std::filesystem::path& path) {
    FolderTree tree;
    const auto open = tree.open(tree.root(path, true));
    return open ? open->list() : std::vector<DirEntry>{};
}

// Drops to the unprivileged user 65534 (nobody) in a child, so permission refusals happen even when
// the tests run as root. Returns false when the drop is impossible.
inline bool drop_privileges() {
    if (getuid() != 0) return true;
    return setgid(65534) == 0 && setuid(65534) == 0;
}

}  // namespace kovalith::test
