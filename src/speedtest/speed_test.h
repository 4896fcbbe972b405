// Sequential disk speed test: write a file in large blocks, force it to disk, read it back, remove it.
#pragma once

#include "platform/errors.h"
#include "util/thread.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalith {

// Throughput of a finished test, in bytes per second.
struct SpeedTestResult {
    double write_bps = 0.0;  // bytes written / seconds of the write phase (the flush included)
    double read_bps = 0.0;   // bytes read / seconds of the read phase
};

// What a test ended with: the figures, or the system error that ended it.
struct SpeedTestOutcome {
    std::optional<SpeedTestResult> result;  // present exactly when the test succeeded
    std::optional<SystemError> error;       // the failure that ended the test otherwise
};

// Size of one write and one read.
inline constexpr size_t kSpeedTestBlock = 8 * 1024 * 1024;

// The name of the test file: ".kovalith-speedtest-" and the process id.
std::string speed_test_file_name();

// Fills `block` with the fixed incompressible pattern (a 64-bit xorshift from 0x9E3779B97F4A7C15, one
// byte per step); the bytes never depend on time, process or folder.
void fill_speed_test_pattern(std::vector<unsigned char>& block);

// Writes `total` bytes in 8 MiB blocks to the test file in `folder` (truncating a leftover of that
// name), flushes it to the device, then reads it back in 8 MiB reads. `progress` is set to the bytes
// written after every block, then to total + bytes read after every read. The file is removed however
// the call ends; a failing create, write, flush, reopen or read ends the test with that error. Blocks
// for the whole test: call it on a worker thread.
SpeedTestOutcome speed_test(const std::filesystem::path& folder, uint64_t total, const Counter& progress);

}  // namespace kovalith
