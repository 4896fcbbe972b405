// Directory entries and the metadata they carry: kind, size, times and identity, read without following links.
#pragma once

#include <cstdint>
#include <filesystem>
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

}  // namespace kovalith
