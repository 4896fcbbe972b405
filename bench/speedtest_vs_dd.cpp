// Benchmark: speed_test's write and read figures against `dd bs=8M conv=fsync` writing and reading the
// same amount in the same folder, interleaved; prints medians and ratios.
//
// Usage: speedtest_vs_dd [FOLDER [RUNS]]   (default: the system's temporary folder, 7 runs)
#include "platform/process.h"
#include "speedtest/speed_test.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// dd's own summary, "N bytes (...) copied, S s, ...": bytes per second, or a negative value.
double dd_rate(const std::string& summary) {
    const auto copied = summary.rfind("copied, ");
    if (copied == std::string::npos) return -1;
    const double seconds = std::strtod(summary.c_str() + copied + 8, nullptr);
    const double bytes = std::strtod(summary.c_str() + summary.rfind('\n', copied) + 1, nullptr);
    return seconds > 0 ? bytes / seconds : -1;
}

double run_dd(const std::vector<std::string>& args) {
    const auto out = kovalith::run_capture("dd", args);
    const double rate = out.exit_status == 0 ? dd_rate(out.err) : -1;
    if (rate < 0) {
        std::fprintf(stderr, "dd failed: %s\n", out.err.c_str());
        std::exit(1);
    }
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kovalith;
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const uint64_t total = 1ULL << 30;
    const std::string dd_file = (folder / "kovalith-dd-bench").string();

    std::vector<double> ours_write, ours_read, dd_write, dd_read;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms up and is not counted
        double w = 0;
        double r = 0;
        const auto dd_pair = [&] {
            w = run_dd({"if=/dev/zero", "of=" + dd_file, "bs=8M", "count=128", "conv=fsync"});
            r = run_dd({"if=" + dd_file, "of=/dev/null", "bs=8M"});
            std::filesystem::remove(dd_file);
        };
        if (run % 2) dd_pair();  // alternate who goes first
        const auto outcome = speed_test(folder, total, make_counter());
        if (!outcome.result) {
            std::fprintf(stderr, "speed_test failed: %s\n", (outcome.error ? outcome.error->text() : std::string()).c_str());
            return 1;
        }
        if (run % 2 == 0) dd_pair();
        if (run == 0) continue;
        ours_write.push_back(outcome.result->write_bps);
        ours_read.push_back(outcome.result->read_bps);
        dd_write.push_back(w);
        dd_read.push_back(r);
    }
    const auto mb = [](double bps) { return bps / 1e6; };
    std::printf("folder %s, 1 GiB, %d runs, medians\n", folder.c_str(), runs);
    std::printf("  write: speed_test %8.0f MB/s   dd %8.0f MB/s   ratio %.2f\n", mb(median(ours_write)),
                mb(median(dd_write)), median(ours_write) / median(dd_write));
    std::printf("  read:  speed_test %8.0f MB/s   dd %8.0f MB/s   ratio %.2f\n", mb(median(ours_read)),
                mb(median(dd_read)), median(ours_read) / median(dd_read));
    return 0;
}
