// Whole-file and streamed file access with system error codes, for the library's file work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// An open file. Move-only; closes itself. Every failing call stores the system error code in `error`.
class File {
public:
    enum class Mode { Read, WriteTruncate };

    // Opens the file; nothing on failure, with the system error code in `error`.
    static std::optional<File> open(const std::filesystem::path& path, Mode mode, int& error);

    // Reads up to `n` bytes, repeating reads interrupted by signals; 0 at the end, -1 on error.
    long long read(void* buffer, size_t n, int& error);
    // Reads until `n` bytes or the end; returns the count, or -1 on error.
    long long read_full(void* buffer, size_t n, int& error);
    // Writes all `n` bytes, repeating short and interrupted writes; false on error.
    bool write_all(const void* buffer, size_t n, int& error);
    // Flushes the file's data to the disk; false on error.
    bool sync(int& error);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces the file's content so that a crash never leaves a half-written file: writes a temporary file
// in the same folder, flushes it and renames it over the old one. Returns the system error code, 0 on success.
int write_file_atomic(const std::filesystem::path& path, const std::string& content);

// Removes a file (not a folder); returns the system error code, 0 on success.
int remove_file(const std::filesystem::path& path);

// Renames a path; returns the system error code, 0 on success.
int rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder and its missing parents; returns the system error code, 0 on success.
int create_folders(const std::filesystem::path& path);

}  // namespace kovalith
