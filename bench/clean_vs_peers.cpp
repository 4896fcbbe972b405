// Benchmark: the deletion job against `find -delete` and `gio trash` on the same files, interleaved in
// one run; prints the medians and the ratios.
//
// Usage: clean_vs_peers [RUNS [DIR]]. DIR (default /var/tmp/kovalith-clean-bench) must lie on a
// disk-backed file system: the recycle bin refuses memory file systems. Each run builds its files anew:
//   - clean: 100,000 junk files "*.tmp" in 500 folders, scanned, then removed for good by the deletion
//     job; the peer is `find DIR -name '*.tmp' -delete` on the same tree;
//   - trash: 10,000 old downloads in 100 folders, scanned, then moved to the recycle bin by the
//     deletion job; the peer is `gio trash` given the same files (GIO's local file system, no session
//     bus), into a trash of the same fake home on the same file system.
// Only the removal is timed, not the scan or the building of the files.
#include "clean/clean.h"
#include "platform/process.h"
#include "scan/walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "clean_vs_peers: %s\n", what.c_str());
    std::exit(1);
}

// `folders` folders of `per_folder` small files named "fNNNNN<suffix>" below `root`, two levels deep;
// with `old`, every file was last written 200 days ago. Returns the files' paths.
std::vector<std::string> make_files(const fs::path& root, int folders, int per_folder, const char* suffix, bool old) {
    std::error_code ec;
    fs::remove_all(root, ec);
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(folders) * per_folder);
    const time_t then = time(nullptr) - 200 * 86400;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    for (int f = 0; f < folders; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "g%02d/d%03d", f / 25, f);
        const fs::path folder = root / name;
        fs::create_directories(folder);
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) fail("cannot open " + folder.string());
        for (int i = 0; i < per_folder; ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "f%05d%s", i, suffix);
            const int fd = openat(dir, file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || write(fd, "x", 1) != 1) fail("cannot write " + (folder / file).string());
            if (old) futimens(fd, times);
            close(fd);
            paths.push_back((folder / file).string());
        }
        close(dir);
    }
    return paths;
}

std::vector<kovalith::FoundItem> scan(const fs::path& root, bool as_downloads) {
    kovalith::ScanConfig config;
    if (as_downloads) config.downloads = root;
    auto items = kovalith::scan_paths({root}, config, kovalith::make_counter(), {});
    for (auto& item : items) item.selected = true;
    return items;
}

double clean(std::vector<kovalith::FoundItem> items, size_t expected) {
    if (items.size() != expected) fail("the scan found " + std::to_string(items.size()) + " items");
    auto [sender, receiver] = kovalith::make_channel<kovalith::CleanResult>();
    const auto start = Clock::now();
    kovalith::clean_items(std::move(items), false, kovalith::make_counter(), std::move(sender), {});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto result = receiver.try_recv();
    if (!result || !result->failed.empty())
        fail("the deletion job failed: " + (result ? result->first_error.value_or("?") : std::string("no outcome")));
    return seconds;
}

double run_peer(const std::string& program, const std::vector<std::string>& args) {
    const auto start = Clock::now();
    const auto out = kovalith::run_capture(program, args);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!out.started || out.exit_status != 0) fail(program + " failed: " + out.err.substr(0, 300));
    return seconds;
}

void print(const char* label, const std::vector<double>& ours, const std::vector<double>& peer, const char* peer_label) {
    const double a = median(ours), b = median(peer);
    std::printf("  %-36s %8.3f s\n  %-36s %8.3f s\n  ratio ours / peer %.2f\n", label, a, peer_label, b, a / b);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/var/tmp/kovalith-clean-bench");
    const fs::path home = dir / "home";
    // Before any GLib use: the recycle bin of a home of our own.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("GIO_USE_VFS", "local", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    fs::create_directories(home);

    constexpr int kJunkFolders = 500, kJunkPerFolder = 200;
    constexpr int kTrashFolders = 100, kTrashPerFolder = 100;
    const fs::path tree = dir / "tree";
    std::vector<double> ours_clean, find_clean, ours_trash, gio_trash;
    std::error_code ec;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms up and is not counted
        make_files(tree, kJunkFolders, kJunkPerFolder, ".tmp", false);
        const double a = clean(scan(tree, false), size_t{kJunkFolders} * kJunkPerFolder);
        make_files(tree, kJunkFolders, kJunkPerFolder, ".tmp", false);
        const double b = run_peer("find", {tree.string(), "-name", "*.tmp", "-delete"});

        fs::remove_all(home / ".local/share/Trash", ec);
        make_files(tree, kTrashFolders, kTrashPerFolder, ".bin", true);
        const double c = clean(scan(tree, true), size_t{kTrashFolders} * kTrashPerFolder);
        fs::remove_all(home / ".local/share/Trash", ec);
        std::vector<std::string> files = make_files(tree, kTrashFolders, kTrashPerFolder, ".bin", true);
        const double d = run_peer("gio", [&] {
            std::vector<std::string> args{"trash"};
            args.insert(args.end(), files.begin(), files.end());
            return args;
        }());
        fs::remove_all(home / ".local/share/Trash", ec);
        if (run == 0) continue;
        ours_clean.push_back(a);
        find_clean.push_back(b);
        ours_trash.push_back(c);
        gio_trash.push_back(d);
    }
    fs::remove_all(tree, ec);
    std::printf("%d runs, medians, in %s\n", runs, dir.c_str());
    std::printf("clean: %d junk files in %d folders, removed for good\n", kJunkFolders * kJunkPerFolder, kJunkFolders);
    print("deletion job (permanent, junk)", ours_clean, find_clean, "find -name '*.tmp' -delete");
    std::printf("trash: %d files in %d folders, to the recycle bin\n", kTrashFolders * kTrashPerFolder, kTrashFolders);
    print("deletion job (recycle bin)", ours_trash, gio_trash, "gio trash");
    return 0;
}
