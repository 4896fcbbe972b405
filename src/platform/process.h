// Processes: the running program, and starting other programs with an argument vector (never a shell).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalith {

uint32_t process_id();

// Makes a write past the file-size limit fail with the too-large code instead of ending the program
// (SIGXFSZ ignored), so the writer can report it and remove what it wrote. Call once at start-up.
void ignore_file_size_signal();

// The path of the running program's own executable, or nothing when it cannot be read.
std::optional<std::filesystem::path> current_exe();

struct ProcessOutput {
    bool started = false;  // false when the program could not be started; the texts are then empty
    int exit_status = -1;  // exit code, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Starts `program`, found through PATH, with `args` (not including the program name) and an empty
// standard input, waits for it to end and collects its standard output and standard error.
ProcessOutput run_capture(const std::string& program, const std::vector<std::string>& args);

// Starts `program` with `args` and does not wait for it; the child is reaped in the background.
// Returns false when it could not be started.
bool spawn_program(const std::string& program, const std::vector<std::string>& args);

// The program that opens a path with the user's default application ("xdg-open" on Linux).
const char* open_program();

// The value of the statistics field "os": "linux" here, "windows" on Windows.
const char* os_name();

}  // namespace kovalith
