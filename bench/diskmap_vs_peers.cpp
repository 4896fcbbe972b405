// Benchmark: build_diskmap against `gdu -n -p` and `du -s` on the same tree, interleaved in one run;
// prints the medians and the ratio to the fastest peer.
//
// Usage: diskmap_vs_peers [TREE [RUNS]]. Without TREE it measures the shared benchmark tree
// ($KOVALITH_BENCH_TREE, default /tmp/kovalith-bench-tree), generating it first with gen_tree (built
// beside this program) when it is not complete.
#include "diskmap/disk_map.h"
#include "platform/process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double time_once(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The shared benchmark tree, generated when it is missing or incomplete; nothing on failure.
std::optional<std::filesystem::path> shared_tree() {
    namespace fs = std::filesystem;
    const char* env = std::getenv("KOVALITH_BENCH_TREE");
    const fs::path tree = env && *env ? env : "/tmp/kovalith-bench-tree";
    fs::path complete = tree;
    complete += ".complete";
    if (fs::exists(complete)) return tree;
    const auto self = kovalith::current_exe();
    if (!self) return std::nullopt;
    std::error_code ec;
    fs::remove_all(tree, ec);
    std::fprintf(stderr, "generating %s ...\n", tree.c_str());
    const auto out = kovalith::run_capture((self->parent_path() / "gen_tree").string(), {tree.string()});
    if (out.exit_status != 0) {
        std::fprintf(stderr, "gen_tree failed: %s\n", out.err.c_str());
        return std::nullopt;
    }
    std::ofstream{complete};
    return tree;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kovalith;
    const auto found = argc > 1 ? std::optional<std::filesystem::path>(argv[1]) : shared_tree();
    if (!found) return 1;
    const std::filesystem::path tree = *found;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

    uint64_t files = 0;
    uint64_t bytes = 0;
    struct Subject {
        std::string label;
        std::function<void()> work;
        std::vector<double> seconds;
    };
    const auto peer = [&tree](std::string program, std::vector<std::string> args) {
        args.push_back(tree.string());
        return [program, args] {
            const auto out = run_capture(program, args);
            if (!out.started || out.exit_status != 0) {
                std::fprintf(stderr, "%s failed: %s\n", program.c_str(), out.err.c_str());
                std::exit(1);
            }
        };
    };
    std::vector<Subject> subjects = {
        {"build_diskmap (" + std::to_string(default_walk_threads()) + " threads)",
         [&] {
             auto counter = make_counter();
             const DirNode root = build_diskmap(tree, counter);
             files = counter->load();
             bytes = root.size;
         },
         {}},
        {"build_dir_node, 1 thread",
         [&] {
             auto counter = make_counter();
             (void)build_dir_node(tree, "tree", counter, 1);
         },
         {}},
        {"gdu -n -p", peer("gdu", {"-n", "-p"}), {}},
        {"du -s", peer("du", {"-s"}), {}},
    };
    for (auto& subject : subjects) subject.work();  // warm-up: page cache and dentries
    for (int run = 0; run < runs; ++run) {
        for (auto& subject : subjects) subject.seconds.push_back(time_once(subject.work));
    }

    std::printf("tree %s: %llu files, %llu bytes (listing sizes); %d runs, medians\n", tree.c_str(),
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes), runs);
    const double fastest_peer = std::min(median(subjects[2].seconds), median(subjects[3].seconds));
    for (const auto& subject : subjects) {
        const double m = median(subject.seconds);
        std::printf("  %-34s %8.3f s   ratio to fastest peer %.2f\n", subject.label.c_str(), m, m / fastest_peer);
    }
    return 0;
}
