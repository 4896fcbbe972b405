// Runs one full scan of a tree as if it were the user's home folder and prints what it found.
//
// Usage: scan_tree TREE
// The tree's Downloads, Documents, Desktop, Pictures, Music and Videos are the user folders, its .cache
// and .npm/_cacache the junk folders, as `default_locations` gives them for a home folder.
#include "scan/walk.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <set>

using namespace kovalith;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scan_tree TREE\n");
        return 2;
    }
    const std::filesystem::path home = argv[1];
    ScanConfig config;
    config.downloads = home / "Downloads";
    config.junk_dirs = {home / ".cache", home / ".npm/_cacache"};
    for (const char* dir : {"Downloads", "Documents", "Desktop", "Pictures", "Music", "Videos"}) {
        config.user_dirs.push_back(home / dir);
    }
    Counter files_seen = make_counter();
    int messages = 0;
    const auto start = std::chrono::steady_clock::now();
    auto walked = start;
    const auto items = scan_paths({home, home / "Downloads"}, config, files_seen, [&](ScanMsg msg) {
        ++messages;
        if (msg.phase == ScanPhase::Comparing) walked = std::chrono::steady_clock::now();
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double walk_seconds = std::chrono::duration<double>(walked - start).count();

    uint64_t count[4] = {}, bytes[4] = {}, selected = 0;
    std::set<uint64_t> groups;
    for (const auto& item : items) {
        const auto c = static_cast<size_t>(item.category);
        ++count[c];
        bytes[c] += item.size;
        if (item.group) groups.insert(item.group);
        if (item.selected) ++selected;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("scan_tree: %.3f s (walk %.3f s), %llu files seen, %d messages, peak RSS %.1f MiB\n", seconds,
                walk_seconds, static_cast<unsigned long long>(files_seen->load()), messages,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("  duplicates: %llu entries in %zu groups (%.1f MB)\n", static_cast<unsigned long long>(count[0]),
                groups.size(), static_cast<double>(bytes[0]) / 1e6);
    std::printf("  junk: %llu entries (%.1f MB); old downloads: %llu; large: %llu; preselected: %llu\n",
                static_cast<unsigned long long>(count[1]), static_cast<double>(bytes[1]) / 1e6,
                static_cast<unsigned long long>(count[2]), static_cast<unsigned long long>(count[3]),
                static_cast<unsigned long long>(selected));
    return 0;
}
