// Entry metadata on Linux: stat and lstat.
#include "platform/dir_listing.h"

#include <sys/stat.h>

namespace kovalith {

namespace {

EntryInfo info_from(const struct stat& st) {
    EntryInfo info;
    if (S_ISREG(st.st_mode)) info.kind = EntryKind::File;
    else if (S_ISDIR(st.st_mode)) info.kind = EntryKind::Dir;
    else if (S_ISLNK(st.st_mode)) info.kind = EntryKind::Link;
    info.size = static_cast<uint64_t>(st.st_size);
    info.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info.readonly = (st.st_mode & S_IWUSR) == 0;
    info.id = NodeId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return info;
}

}  // namespace

std::optional<EntryInfo> entry_info(const std::filesystem::path& path, bool follow) {
    struct stat st;
    const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return std::nullopt;
    return info_from(st);
}

}  // namespace kovalith
