// Helpers for scan tests: files of given sizes and times in a temporary tree, and a recorded scan.
#pragma once

#include "scan/walk.h"
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kovalith::test {

namespace fs = std::filesystem;

// A file of `size` bytes: `fill` repeated, with `tail` written over its last bytes when given.
inline void make_file(const fs::path& path, size_t size, char fill = 'x', const std::string& tail = "") {
    std::string content(size, fill);
    if (!tail.empty() && tail.size() <= size) content.replace(size - tail.size(), tail.size(), tail);
    write_file(path, content);
}

// A sparse file of `size` bytes of zeros: cheap even for hundreds of megabytes.
inline void make_sparse(const fs::path& path, uintmax_t size) {
    write_file(path, "");
    fs::resize_file(path, size);
}

inline int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sets the last-write time, in nanoseconds since 1970.
inline void set_mtime(const fs::path& path, int64_t ns) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ns / 1'000'000'000;
    times[1].tv_nsec = ns % 1'000'000'000;
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

struct ScanRun {
    std::vector<FoundItem> items;
    std::vector<ScanMsg> messages;
    uint64_t files_seen = 0;
};

inline ScanRun run_scan(const std::vector<fs::path>& roots, const ScanConfig& config) {
    ScanRun run;
    Counter counter = make_counter();
    run.items = scan_paths(roots, config, counter, [&](ScanMsg msg) { run.messages.push_back(std::move(msg)); });
    run.files_seen = counter->load();
    return run;
}

// The items with their recorded identities cleared, to compare with lists written out by hand; what the
// walk records there is tested on its own.
inline std::vector<FoundItem> without_identities(std::vector<FoundItem> items) {
    for (FoundItem& item : items) item.holder = item.id = NodeId{};
    return items;
}

// The item of `path`, or nullptr.
inline const FoundItem* find_item(const std::vector<FoundItem>& items, const fs::path& path) {
    for (const auto& item : items) {
        if (item.path == path) return &item;
    }
    return nullptr;
}

}  // namespace kovalith::test
