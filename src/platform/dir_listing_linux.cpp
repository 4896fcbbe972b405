// Entry metadata on Linux: stat and lstat, in steps from a holding folder for paths beyond the path limit;
// and whether a folder can be listed, with opendir and one readdir.
#include "platform/dir_listing.h"

#include "platform/long_path_linux.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (path.native().size() >= PATH_MAX) {
        // Too long for one lookup: from the folder that holds it, reached in steps.
        size_t name_at = 0;
        const int dir = open_holding_folder(path.native(), name_at);
        if (dir < 0) return std::nullopt;
        const int rc = fstatat(dir, path.c_str() + name_at, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
        ::close(dir);
        if (rc != 0) return std::nullopt;
        return info_from(st);
    }
    const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return std::nullopt;
    return info_from(st);
}

std::optional<SystemError> folder_listing_error(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int code = errno;
        ::close(fd);
        return SystemError(code);
    }
    errno = 0;
    const bool read = readdir(dir) != nullptr || errno == 0;
    const int code = errno;
    closedir(dir);
    if (!read) return SystemError(code);
    return std::nullopt;
}

}  // namespace kovalith
