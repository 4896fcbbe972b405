// Directory listings on Linux: openat/fdopendir/readdir and fstatat without following links.
#include "platform/dir_listing.h"

#include "platform/long_path_linux.h"

#include <cerrno>
#include <climits>
#include <cstring>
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

struct DirReader::Impl {
    DIR* dir = nullptr;
    ~Impl() {
        if (dir) closedir(dir);
    }
};

DirReader::DirReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DirReader::DirReader(DirReader&&) noexcept = default;
DirReader& DirReader::operator=(DirReader&&) noexcept = default;
DirReader::~DirReader() = default;

std::optional<DirReader> DirReader::from_fd(int fd) {
    if (fd < 0) return std::nullopt;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->dir = dir;
    return DirReader(std::move(impl));
}

std::optional<DirReader> DirReader::open(const std::filesystem::path& path, bool follow) {
    const int no_follow = follow ? 0 : O_NOFOLLOW;
    return from_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | no_follow));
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

std::optional<DirReader> DirReader::open_child(const std::filesystem::path& name) const {
    if (!impl_ || !impl_->dir) return std::nullopt;
    return from_fd(::openat(dirfd(impl_->dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<DirEntry> DirReader::next() {
    if (!impl_ || !impl_->dir) return std::nullopt;
    const int fd = dirfd(impl_->dir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(impl_->dir);
        if (!entry) return std::nullopt;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        return DirEntry{std::filesystem::path(name), info_from(st)};
    }
}

}  // namespace kovalith
