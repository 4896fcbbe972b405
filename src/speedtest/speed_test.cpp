// The disk speed test: pattern block, timed write with flush, timed read-back, and the file guard.
#include "speedtest/speed_test.h"

#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/process.h"

#include <algorithm>
#include <chrono>

namespace kovalith {

namespace {

// Removes the test file whenever the test ends, ignoring any failure (also a file that never existed).
class FileGuard {
public:
    explicit FileGuard(std::filesystem::path path) : path_(std::move(path)) {}
    ~FileGuard() { (void)remove_file(path_); }
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The result stays empty, so a caller tells a failed test by a missing result and reads the cause
// from the error.
SpeedTestOutcome failure(const SystemError& error) {
    SpeedTestOutcome outcome;
    outcome.error = error;
    return outcome;
}

// The steady clock never jumps with changes to the wall clock, so a phase's duration cannot come
// out negative.
double seconds_since(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double>(elapsed).count();
}

// Bytes per second; 0 when nothing was moved, so an empty test never divides 0 by 0.
double rate(uint64_t bytes, double seconds) {
    return bytes == 0 ? 0.0 : static_cast<double>(bytes) / seconds;
}

}  // namespace

// Adding the process id gives two programs testing the same folder at once different files.
std::string speed_test_file_name() { return ".kovalith-speedtest-" + std::to_string(process_id()); }

// The state is local and starts from the same seed on every call, so equal-length blocks always
// come out byte for byte alike; only the low byte of each 64-bit step is kept.
void fill_speed_test_pattern(std::vector<unsigned char>& block) {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (auto& byte : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<unsigned char>(state & 0xFF);
    }
}

SpeedTestOutcome speed_test(const std::filesystem::path& folder, uint64_t total, const Counter& progress) {
    // The guard is declared before either File, so it is destroyed last: every early return below
    // closes the open file first and then removes it, and so does the normal return.
    const FileGuard guard(folder / speed_test_file_name());

    // This one block is written again for every write, and the last write uses only its first n
    // bytes.
    std::vector<unsigned char> block(kSpeedTestBlock);
    fill_speed_test_pattern(block);

    double write_seconds = 0.0;
    {
        // Truncating empties a leftover file of the same name, so the read-back sees only the
        // bytes of this run.
        auto file = File::open(guard.path(), File::Mode::WriteTruncate);
        if (!file) return failure(file.error());
        const auto start = std::chrono::steady_clock::now();
        uint64_t written = 0;
        while (written < total) {
            // For total = 20 MiB the writes are 8, 8 and 4 MiB; the min keeps n within the block,
            // so the cast to size_t cannot narrow.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(total - written, kSpeedTestBlock));
            if (auto error = file->write_all(block.data(), n)) return failure(*error);
            written += n;
            // Relaxed order is enough: the reader only shows the number, and nothing else is
            // published with it.
            progress->store(written, std::memory_order_relaxed);
        }
        // The flush falls inside the timed span, so the write rate includes putting the data on
        // the device and not only copying it into the cache.
        if (auto error = file->sync()) return failure(*error);
        write_seconds = seconds_since(start);
    }

    uint64_t read_total = 0;
    double read_seconds = 0.0;
    {
        // Reads stop at the first zero-byte read, so read_total counts what the file actually
        // holds, which may differ from total.
        auto file = File::open(guard.path(), File::Mode::Read);
        if (!file) return failure(file.error());
        std::vector<unsigned char> buffer(kSpeedTestBlock);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const auto got = file->read(buffer.data(), buffer.size());
            if (!got) return failure(got.error());
            if (*got == 0) break;
            read_total += *got;
            // The counter goes on from total: a 16 MiB test runs it from 0 to 16 MiB while
            // writing, then on to 32 MiB while reading.
            progress->store(total + read_total, std::memory_order_relaxed);
        }
        read_seconds = seconds_since(start);
    }

    SpeedTestOutcome outcome;
    outcome.result = SpeedTestResult{rate(total, write_seconds), rate(read_total, read_seconds)};
    return outcome;
}

}  // namespace kovalith
