// Generates the disk-map benchmark tree: a home-like folder tree of sparse files (sizes without data).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace kovalith::bench {

struct DiskTreeShape {
    int folders = 15837;
    int files = 198017;
    int max_depth = 12;
    uint64_t seed = 20261216;
};

// A small deterministic generator, so every run builds the same tree.
class TreeRandom {
public:
    explicit TreeRandom(uint64_t seed) : state_(seed) {}
    uint64_t next(uint64_t range) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state_ >> 33) % range;
    }

private:
    uint64_t state_;
};

// Builds the tree under `root` unless a complete one with this shape is there already; returns the
// root. Folders get skewed numbers of files (a few hold hundreds), names mix hidden folders, ".git"
// and "node_modules"; files are sparse, 0 bytes to a few MB each (logarithmic spread).
inline std::filesystem::path ensure_disk_tree(const std::filesystem::path& root, const DiskTreeShape& shape = {}) {
    namespace fs = std::filesystem;
    const std::string stamp = std::to_string(shape.folders) + " " + std::to_string(shape.files) + " " +
                              std::to_string(shape.max_depth) + " " + std::to_string(shape.seed);
    const fs::path marker = root / ".tree-complete";
    {
        std::ifstream in(marker);
        std::string have;
        std::getline(in, have);
        if (have == stamp) return root;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root);

    TreeRandom rnd(shape.seed);
    static const char* const kNames[] = {"src", "docs", "lib", "node_modules", ".git", ".cache", "photos",
                                         "2024", "build", "assets", "notes", "backup", ".config", "test"};
    std::vector<std::pair<fs::path, int>> folders{{root, 0}};
    for (int i = 1; i < shape.folders; ++i) {
        // Prefer recent folders as parents, so the tree grows deep as well as wide.
        size_t parent = rnd.next(3) == 0 ? rnd.next(folders.size()) : folders.size() - 1 - rnd.next(std::min<size_t>(folders.size(), 40));
        while (folders[parent].second >= shape.max_depth) parent = rnd.next(folders.size());
        const std::string name = std::string(kNames[rnd.next(std::size(kNames))]) + "_" + std::to_string(i);
        folders.emplace_back(folders[parent].first / name, folders[parent].second + 1);
        fs::create_directory(folders.back().first);
    }
    for (int f = 0; f < shape.files; ++f) {
        // Skew: half of the files go to one folder in 64.
        const size_t folder = rnd.next(2) == 0 ? rnd.next(folders.size() / 64 + 1) * 64 % folders.size()
                                                : rnd.next(folders.size());
        const fs::path path = folders[folder].first / ("file_" + std::to_string(f) + ".dat");
        std::ofstream(path, std::ios::binary).flush();
        const uint64_t size = rnd.next(8) == 0 ? 0 : (uint64_t{1} << rnd.next(22)) + rnd.next(4096);
        fs::resize_file(path, size);
    }
    std::ofstream(marker) << stamp << "\n";
    return root;
}

}  // namespace kovalith::bench
