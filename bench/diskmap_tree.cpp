// Builds the disk map of one tree and prints what it measured, for side-by-side runs with other programs.
//
// Usage: diskmap_tree TREE [THREADS]   (THREADS: listing threads; default the disk map's own choice)
#include "diskmap/disk_map.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace kovalith;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: diskmap_tree TREE [THREADS]\n");
        return 2;
    }
    const std::filesystem::path tree = argv[1];
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::max(1, std::atoi(argv[2]))) : default_walk_threads();
    auto counter = make_counter();
    const auto start = std::chrono::steady_clock::now();
    DirNode root = build_dir_node(tree, tree.string(), counter, threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("diskmap_tree: %.3f s with %u threads, %llu files, %llu bytes, peak RSS %.1f MiB\n", seconds, threads,
                static_cast<unsigned long long>(counter->load()), static_cast<unsigned long long>(root.size),
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
