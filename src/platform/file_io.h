// Whole-file and streamed file access with system error codes, for the library's file work.
#pragma once

#include "platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// An open file. Move-only; closes itself.
class File {
public:
    enum class Mode { Read, WriteTruncate };

    // Opens the file.
    static SystemResult<File> open(const std::filesystem::path& path, Mode mode);

    // Creates the file or truncates it, for writing, never through a link at the last component; the file
    // then has exactly the permission bits `permissions` (the umask does not apply).
    static std::optional<File> create(const std::filesystem::path& path, unsigned permissions, int& error);

    // Opens a regular file for reading and stores its length in `size`. The open never waits and never
    // follows a link at the last component: a link, a pipe, a device or a folder fails (a link with the
    // too-many-links code, anything else that is not a regular file with the invalid-argument code), so
    // reading what it gives can neither block on a writer nor run without end past `size` unless the file
    // grows.
    static SystemResult<File> open_regular(const std::filesystem::path& path, uint64_t& size);

    // Reads up to `n` bytes, repeating reads interrupted by signals; the count read, 0 at the end.
    SystemResult<size_t> read(void* buffer, size_t n);
    // Moves the read position to `offset` bytes from the start; nothing on success, else the error.
    std::optional<SystemError> seek(uint64_t offset);
    // Reads until `n` bytes or the end; the count read.
    SystemResult<size_t> read_full(void* buffer, size_t n);
    // Writes all `n` bytes, repeating short and interrupted writes; nothing on success, else the error.
    std::optional<SystemError> write_all(const void* buffer, size_t n);
    // Flushes the file's data to the disk; nothing on success, else the error.
    std::optional<SystemError> sync();

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Reads a whole file; nothing when it cannot be read. It follows links and reads what the path gives
// until its end: for the system's own files (/proc, /sys), never for files a user may replace.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Reads a whole regular file of at most `max_bytes` bytes, opened as File::open_regular does; nothing when
// it cannot be read, is no regular file (a link included) or is longer than `max_bytes`.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes);

// Replaces the file's content so that a crash never leaves a half-written file: writes a temporary file
// in the same folder with the permission bits `permissions`, flushes it and renames it over the old one.
// A write that fails removes its temporary file; temporaries that an earlier save of this name left
// behind (a process that was killed mid-save) are removed first. Nothing on success, else the error.
std::optional<SystemError> write_file_atomic(const std::filesystem::path& path, const std::string& content, unsigned permissions = 0644);

// Removes a file (not a folder); nothing on success, else the error.
std::optional<SystemError> remove_file(const std::filesystem::path& path);

// Renames a path; nothing on success, else the error.
std::optional<SystemError> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder and its missing parents; nothing on success, else the error. A folder that is
// created gets `permissions` (less the umask); an existing folder is left as it is.
std::optional<SystemError> create_folders(const std::filesystem::path& path, unsigned permissions = 0777);

}  // namespace kovalith
