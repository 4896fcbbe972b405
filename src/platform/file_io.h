// Whole-file and streamed file access with system error codes, for the library's file work.
#pragma once

#include "platform/dir_listing.h"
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
    static SystemResult<File> create(const std::filesystem::path& path, unsigned permissions);

    // Opens a regular file for reading and stores its length in `size`. The open never waits and never
    // follows a link at the last component: a link, a pipe, a device or a folder fails (a link with the
    // too-many-links code, anything else that is not a regular file with the invalid-argument code), so
    // reading what it gives can neither block on a writer nor run without end past `size` unless the file
    // grows. The path may be of any length (see open_found).
    static SystemResult<File> open_regular(const std::filesystem::path& path, uint64_t& size);

    // Opens for reading the regular file at `path` only while it is still the file `id` of length `size`,
    // as a walk found it. A path longer than the system takes in one call is opened in steps, each relative
    // to the folder the step before reached, so no path length applies; links on the way are followed as
    // the system follows them, the last step never follows one and never waits. A link there fails with the
    // too-many-links code, what is not a regular file with the invalid-argument code, another file or
    // another length with the not-found code (the file that was found is gone).
    static SystemResult<File> open_found(const std::filesystem::path& path, const NodeId& id, uint64_t size);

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

// Whether a link at the last component of a path is followed to the file it leads to. Followed links
// must belong to the running user or to root, each link in turn: one that another user could have put
// there (in a folder a program running as root shares with that user) is never followed.
enum class FinalLink { Refused, Followed };

// Reads a whole regular file of at most `max_bytes` bytes, opened as File::open_regular does, at the end of
// its links when `link` is Followed; nothing when it cannot be read, is no regular file in the end (a link
// too, unless followed), is longer than `max_bytes`, or is reached through a link that is not followed.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes,
                                             FinalLink link = FinalLink::Refused);

// Replaces the file's content so that a crash never leaves a half-written file: writes a temporary file
// in the same folder with the permission bits `permissions`, flushes it and renames it over the old one.
// A link at `path` is kept: the file it leads to (through every further link) is the one replaced, with
// the temporary file in that file's folder, or created there when the link leads nowhere yet. A link that
// ends at something other than a regular file (a pipe, a device) is left alone and the save fails with
// the invalid-argument code; a link of another user than the running one or root (see FinalLink) fails
// with the not-permitted code. A write that fails removes its temporary file; temporaries that an earlier
// save of this name left behind (a process that was killed mid-save), named exactly "{name}.tmp-{process
// id}-{sequence}" in digits, are removed first. Nothing on success, else the error.
std::optional<SystemError> write_file_atomic(const std::filesystem::path& path, const std::string& content, unsigned permissions = 0644);

// Removes a file (not a folder); nothing on success, else the error.
std::optional<SystemError> remove_file(const std::filesystem::path& path);

// Renames a path; nothing on success, else the error.
std::optional<SystemError> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder and its missing parents; nothing on success, else the error. A folder that is
// created gets `permissions` (less the umask); an existing folder is left as it is.
std::optional<SystemError> create_folders(const std::filesystem::path& path, unsigned permissions = 0777);

}  // namespace kovalith
