// Directory listings whose entries carry their kind, size and times, read without following links.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/errors.h"

namespace kovalith {

enum class EntryKind : uint8_t {
    File,     // regular file
    Dir,      // directory
    Link,     // symbolic link (a name surrogate: never followed below a root)
    Other,    // device, socket, fifo
};

// The identity of a file-system object, stable while it exists (device and inode number on Linux).
struct NodeId {
    uint64_t device = 0;
    uint64_t node = 0;
    bool operator==(const NodeId&) const = default;
};

struct EntryInfo {
    EntryKind kind = EntryKind::Other;
    uint64_t size = 0;            // length in bytes, for files and links as stored
    int64_t mtime_ns = 0;         // last write, nanoseconds since 1970-01-01 UTC
    bool readonly = false;        // the owner may not write it
    NodeId id;                    // which object it is: equal for two paths of one object
    bool mount_root = false;      // a folder on which another file system is mounted
};

struct DirEntry {
    std::filesystem::path name;   // the entry's own name, as stored (not necessarily text)
    EntryInfo info;
};

// The metadata of `path` itself, or nothing when it cannot be read. `follow` follows a final link. A path
// longer than the system takes in one lookup is read from its folder, reached in steps.
std::optional<EntryInfo> entry_info(const std::filesystem::path& path, bool follow);

// Nothing when the folder (a final link followed) can be opened and its listing read; otherwise why
// not, as the system said it (no permission to list it, for one).
std::optional<SystemError> folder_listing_error(const std::filesystem::path& path);

// An open directory; entries come in listing order, "." and ".." left out. Move-only; closes itself.
class DirReader {
public:
    // Opens `path` for listing, following a final link unless `follow` is false (a link is then
    // refused); nothing when it cannot be opened.
    static std::optional<DirReader> open(const std::filesystem::path& path, bool follow = true);

    // The next entry with its metadata (read relative to the open directory, links not followed);
    // entries whose metadata cannot be read are skipped. Nothing at the end or on a read error.
    std::optional<DirEntry> next();

    // Opens the subfolder `name` (a single name inside this directory) for listing, relative to this
    // open directory, so that paths of any length can be walked; a link at `name` is never followed.
    // Nothing when it cannot be opened.
    std::optional<DirReader> open_child(const std::filesystem::path& name) const;

    DirReader(DirReader&&) noexcept;
    DirReader& operator=(DirReader&&) noexcept;
    ~DirReader();

private:
    struct Impl;
    explicit DirReader(std::unique_ptr<Impl> impl);
    static std::optional<DirReader> from_fd(int fd);  // takes ownership of an open folder descriptor
    std::unique_ptr<Impl> impl_;
};

}  // namespace kovalith
