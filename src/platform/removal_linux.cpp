// Removal relative to open folders on Linux: the holder reached from the root by a walk of
// openat(O_PATH | O_NOFOLLOW) that reads each link itself and is accepted by its (device, inode), then
// fstatat (AT_SYMLINK_NOFOLLOW) and unlinkat, so no step resolves a path that could have been swapped.
#include "platform/removal.h"

#include "platform/entry_stat_linux.h"

#include "platform/path_text.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kovalith {

namespace {

// How many links one walk may follow, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

// Splits a path into its name components, dropping empty and "." ones.
void push_components(std::string_view s, std::deque<std::string>& out, bool at_front) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string_view::npos) end = s.size();
        const std::string_view part = s.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    if (at_front) out.insert(out.begin(), parts.begin(), parts.end());
    else out.insert(out.end(), parts.begin(), parts.end());
}

// Opens `folder` component by component from "/" (from the current folder for a relative path), each
// step relative to the folder reached before it, so the path may be of any length. A link on the way is
// read and its target walked the same way, from "/" when it is absolute, else from the folder that holds
// the link, as the system resolves it. A path descriptor, or -1 with the error code in `error`.
int open_walking(const std::string& folder, int& error) {
    int fd = ::open(folder.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    std::deque<std::string> rest;
    push_components(folder, rest, false);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        const int entry = openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (entry < 0 || fstat(entry, &st) != 0) {
            error = errno;
            if (entry >= 0) ::close(entry);
            ::close(fd);
            return -1;
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = entry;
            continue;
        }
        if (!S_ISLNK(st.st_mode) || ++links > kMaxLinks) {
            error = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            ::close(entry);
            ::close(fd);
            return -1;
        }
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = readlinkat(entry, "", target.data(), target.size());
        ::close(entry);
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
            error = length < 0 ? errno : length == 0 ? ENOENT : ENAMETOOLONG;
            ::close(fd);
            return -1;
        }
        target.resize(static_cast<size_t>(length));
        if (target.front() == '/') {
            ::close(fd);
            fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                error = errno;
                return -1;
            }
        }
        push_components(target, rest, true);
    }
    return fd;
}

}  // namespace

// Takes over an open folder descriptor, reading its identity and whether it is a mount point.
SystemResult<RemovalDir> RemovalDir::adopt(int fd) {
    EntryInfo info;
    if (!read_entry_info(fd, "", info, AT_EMPTY_PATH)) {
        const SystemError error(errno);
        ::close(fd);
        return error;
    }
    return RemovalDir(fd, info.id, info.mount_root);
}

RemovalDir::RemovalDir(RemovalDir&& other) noexcept
    : fd_(other.fd_), id_(other.id_), mount_root_(other.mount_root_), owned_(other.owned_) {
    other.fd_ = -1;
}

RemovalDir& RemovalDir::operator=(RemovalDir&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0 && owned_) ::close(fd_);
        fd_ = other.fd_;
        id_ = other.id_;
        mount_root_ = other.mount_root_;
        owned_ = other.owned_;
        other.fd_ = -1;
    }
    return *this;
}

RemovalDir::~RemovalDir() {
    if (fd_ >= 0 && owned_) ::close(fd_);
}

RemovalDir RemovalDir::view(const OpenFolder& folder) {
    RemovalDir dir(folder.fd(), folder.id(), folder.is_mount_root());
    dir.owned_ = false;
    return dir;
}

SystemResult<FolderRef> RemovalDir::enter_root(FolderTree& tree, const std::filesystem::path& name) const {
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    return tree.adopt_root(fd, fd_, name);
}

SystemResult<RemovalDir> RemovalDir::open_holder(const std::filesystem::path& path, std::filesystem::path& name,
                                                 const std::optional<NodeId>& expected) {
    const auto last = last_name(path);
    const auto folder = holder_path(path);
    if (!last || !folder) return SystemError(EINVAL);
    // A path descriptor: removing an entry needs no permission to list the folder that holds it.
    int error = 0;
    const int fd = open_walking(folder->native(), error);
    if (fd < 0) return SystemError(error);
    auto holder = adopt(fd);
    if (holder && expected && holder->id() != *expected) return SystemError(ENOENT);
    name = *last;
    return holder;
}

SystemResult<RemovalDir> RemovalDir::open_folder(const std::filesystem::path& name) const {
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    return adopt(fd);
}

SystemResult<RemovalDir> RemovalDir::open_parent(const NodeId& expected) const {
    const int fd = openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    auto parent = adopt(fd);
    if (parent && parent->id() != expected) return SystemError(ENOENT);
    return parent;
}

std::optional<SystemError> RemovalDir::entry_kind(const std::filesystem::path& name, EntryKind& kind) const {
    struct stat st;
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return SystemError(errno);
    if (S_ISREG(st.st_mode)) kind = EntryKind::File;
    else if (S_ISDIR(st.st_mode)) kind = EntryKind::Dir;
    else if (S_ISLNK(st.st_mode)) kind = EntryKind::Link;
    else kind = EntryKind::Other;
    return std::nullopt;
}

SystemResult<NodeId> RemovalDir::entry_id(const std::filesystem::path& name) const {
    struct stat st;
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return SystemError(errno);
    return NodeId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::vector<std::filesystem::path> RemovalDir::list_names(std::optional<SystemError>& error) const {
    std::vector<std::filesystem::path> names;
    error.reset();
    // A descriptor of its own, so the listing's position and closing do not touch this folder's.
    const int fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError(errno);
        return names;
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        error = SystemError(errno);
        ::close(fd);
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            error = system_error(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

std::optional<SystemError> RemovalDir::make_writable() const {
    struct stat st;
    if (fstat(fd_, &st) != 0) return SystemError(errno);
    if (st.st_mode & S_IWUSR) return std::nullopt;
    if (fchmod(fd_, (st.st_mode & 07777) | S_IWUSR) == 0) return std::nullopt;
    return SystemError(errno);
}

std::optional<SystemError> RemovalDir::make_entry_writable(const std::filesystem::path& name) const {
    // An O_PATH descriptor pins the entry itself; the permission change goes through it, never by name.
    const int fd = openat(fd_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    struct stat st;
    int result = 0;
    if (fstat(fd, &st) != 0) {
        result = errno;
    } else if (S_ISLNK(st.st_mode)) {
        result = EOPNOTSUPP;
    } else if ((st.st_mode & S_IWUSR) == 0) {
        const std::string handle = "/proc/self/fd/" + std::to_string(fd);
        if (fchmodat(AT_FDCWD, handle.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0) result = errno;
    }
    ::close(fd);
    return system_error(result);
}

std::optional<SystemError> RemovalDir::remove_entry(const std::filesystem::path& name) const {
    if (unlinkat(fd_, name.c_str(), 0) == 0) return std::nullopt;
    return SystemError(errno);
}

std::optional<SystemError> RemovalDir::remove_folder(const std::filesystem::path& name) const {
    if (unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0) return std::nullopt;
    return SystemError(errno);
}

}  // namespace kovalith
