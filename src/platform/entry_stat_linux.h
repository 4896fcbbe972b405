// Metadata of one directory entry on Linux, read with statx relative to an open folder.
#pragma once

#include "platform/dir_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kovalith {

inline EntryInfo info_from_statx(const struct statx& stx) {
    EntryInfo info;
    const unsigned type = stx.stx_mode & S_IFMT;
    if (type == S_IFREG) info.kind = EntryKind::File;
    else if (type == S_IFDIR) info.kind = EntryKind::Dir;
    else if (type == S_IFLNK) info.kind = EntryKind::Link;
    info.size = stx.stx_size;
    info.mtime_ns = static_cast<int64_t>(stx.stx_mtime.tv_sec) * 1000000000 + stx.stx_mtime.tv_nsec;
    info.readonly = (stx.stx_mode & S_IWUSR) == 0;
    info.id = NodeId{static_cast<uint64_t>(makedev(stx.stx_dev_major, stx.stx_dev_minor)), stx.stx_ino};
    info.mount_root = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return info;
}

// The entry `name` of the folder `dir_fd` itself, a link not followed (`flags` may add AT_EMPTY_PATH);
// false when it cannot be read.
inline bool read_entry_info(int dir_fd, const char* name, EntryInfo& info, int flags = 0) {
    struct statx stx;
    constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO;
    if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | flags, kMask, &stx) != 0) return false;
    info = info_from_statx(stx);
    return true;
}

}  // namespace kovalith
