// File access on Linux through file descriptors.
#include "platform/file_io.h"

#include "platform/long_path_linux.h"
#include "platform/process.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalith {

SystemResult<File> File::open(const std::filesystem::path& path, Mode mode) {
    const int flags = mode == Mode::Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return SystemError(errno);
    return File(fd);
}

SystemResult<File> File::create(const std::filesystem::path& path, unsigned permissions) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) return SystemError(errno);
    File file(fd);
    if (fchmod(fd, permissions) != 0) return SystemError(errno);
    return file;
}

namespace {

// Opens `path` for reading, never through a link at its end and never waiting (a FIFO), and accepts only
// a regular file, whose status is left in `st`.
SystemResult<int> open_regular_fd(const std::filesystem::path& path, struct stat& st) {
    const int fd = open_any_length(path.native(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return SystemError(errno);
    const int code = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (code == 0) return fd;
    close(fd);
    return SystemError(code);
}

}  // namespace

SystemResult<File> File::open_regular(const std::filesystem::path& path, uint64_t& size) {
    struct stat st {};
    const auto fd = open_regular_fd(path, st);
    if (!fd) return fd.error();
    size = static_cast<uint64_t>(st.st_size);
    return File(*fd);
}

SystemResult<File> File::open_found(const std::filesystem::path& path, const NodeId& id, uint64_t size) {
    struct stat st {};
    const auto fd = open_regular_fd(path, st);
    if (!fd) return fd.error();
    File file(*fd);
    const NodeId found{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (found != id || static_cast<uint64_t>(st.st_size) != size) return SystemError(ENOENT);
    return file;
}

SystemResult<size_t> File::read(void* buffer, size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) return SystemError(errno);
    }
}

std::optional<SystemError> File::seek(uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return SystemError(EINVAL);
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return SystemError(errno);
    return std::nullopt;
}

SystemResult<size_t> File::read_full(void* buffer, size_t n) {
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < n) {
        const auto got = read(bytes + done, n - done);
        if (!got) return got.error();
        if (*got == 0) break;
        done += *got;
    }
    return done;
}

std::optional<SystemError> File::write_all(const void* buffer, size_t n) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (n > 0) {
        const ssize_t put = ::write(fd_, bytes, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            return SystemError(errno);
        }
        bytes += put;
        n -= static_cast<size_t>(put);
    }
    return std::nullopt;
}

std::optional<SystemError> File::sync() {
    if (::fsync(fd_) != 0) return SystemError(errno);
    return std::nullopt;
}

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}
File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The rest of the file, read until its end; nothing when a read fails or the content would pass `max_bytes`.
std::optional<std::string> read_to_end(File& file, uint64_t max_bytes) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const auto got = file.read(buffer, sizeof buffer);
        if (!got) return std::nullopt;
        if (*got == 0) return content;
        if (content.size() + *got > max_bytes) return std::nullopt;
        content.append(buffer, *got);
    }
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    auto file = File::open(path, File::Mode::Read);
    if (!file) return std::nullopt;
    return read_to_end(*file, UINT64_MAX);
}

namespace {

// How many links are followed to a file, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

// Where the links at `path` lead: `path` itself when it is no link (or nothing is there), else the end
// of its chain of links, each relative target taken from its link's folder. Every link is pinned while
// its owner and its target are read, so what is checked is what is followed; a link that belongs to
// neither the running user nor root gives the not-permitted code, an endless chain the too-many-links
// code. What the end is, and whether it exists, is the caller's to find out.
SystemResult<std::filesystem::path> follow_own_links(std::filesystem::path path) {
    for (int links = 0;; ++links) {
        const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return path;  // nothing there yet
            return SystemError(errno);
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            const SystemError error(errno);
            ::close(fd);
            return error;
        }
        if (!S_ISLNK(st.st_mode)) {
            ::close(fd);
            return path;
        }
        const bool own = st.st_uid == geteuid() || st.st_uid == 0;
        std::string target(PATH_MAX + 1, '\0');
        const ssize_t length = own && links < kMaxLinks ? readlinkat(fd, "", target.data(), target.size()) : 0;
        const int read_error = errno;
        ::close(fd);
        if (!own) return SystemError(EPERM);
        if (links == kMaxLinks) return SystemError(ELOOP);
        if (length < 0) return SystemError(read_error);
        if (static_cast<size_t>(length) >= target.size()) return SystemError(ENAMETOOLONG);
        target.resize(static_cast<size_t>(length));
        path = path.parent_path() / target;  // an absolute target replaces the folder
    }
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes,
                                             FinalLink link) {
    std::filesystem::path end = path;
    if (link == FinalLink::Followed) {
        auto followed = follow_own_links(path);
        if (!followed) return std::nullopt;
        end = std::move(*followed);
    }
    uint64_t size = 0;
    // Never through a link here: one put in place since the chain was followed is refused.
    auto file = File::open_regular(end, size);
    if (!file || size > max_bytes) return std::nullopt;
    // A file that grew past the limit since it was measured is refused all the same.
    return read_to_end(*file, max_bytes);
}

namespace {

// The temporaries of `path` are named "{name}.tmp-{process id}-{sequence}".
std::string temp_prefix(const std::filesystem::path& path) { return path.filename().string() + ".tmp-"; }

// The number that `text` spells in decimal digits alone; nothing for an empty text, any other character
// or a number too long to be a process id.
std::optional<pid_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    pid_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Removes the temporaries of `path` whose writer is no longer running: each save removes its own, so
// those are what a killed or crashed save left. Only names of exactly that form count; a running writer's
// file is left alone.
void remove_stale_temporaries(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = temp_prefix(path);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || !decimal(rest.substr(dash + 1))) continue;
        const auto writer = decimal(rest.substr(0, dash));
        if (!writer) continue;
        if (kill(*writer, 0) != 0 && errno == ESRCH) (void)unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// The file a save of `path` replaces: the end of its own links (follow_own_links), which need not exist
// yet. A link's end that exists and is not a regular file gives the invalid-argument code.
SystemResult<std::filesystem::path> save_target(const std::filesystem::path& path) {
    auto end = follow_own_links(path);
    if (!end || *end == path) return end;
    struct stat st;
    if (lstat(end->c_str(), &st) != 0) {
        if (errno == ENOENT) return end;  // a link to a file not written yet
        return SystemError(errno);
    }
    if (!S_ISREG(st.st_mode)) return SystemError(EINVAL);
    return end;
}

}  // namespace

std::optional<SystemError> write_file_atomic(const std::filesystem::path& path, const std::string& content,
                                             unsigned permissions) {
    static std::atomic<unsigned> sequence{0};
    const auto target = save_target(path);
    if (!target) return target.error();
    remove_stale_temporaries(*target);
    const std::filesystem::path temp =
        target->parent_path() / (temp_prefix(*target) + std::to_string(process_id()) + "-" + std::to_string(sequence++));
    {
        auto file = File::create(temp, permissions);
        if (!file) {
            ::unlink(temp.c_str());
            return file.error();
        }
        auto failed = file->write_all(content.data(), content.size());
        if (!failed) failed = file->sync();
        if (failed) {
            ::unlink(temp.c_str());
            return failed;
        }
    }
    if (::rename(temp.c_str(), target->c_str()) != 0) {
        const SystemError error(errno);
        ::unlink(temp.c_str());
        return error;
    }
    return std::nullopt;
}

std::optional<SystemError> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) return std::nullopt;
    return SystemError(errno);
}

std::optional<SystemError> rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
    return SystemError(errno);
}

std::optional<SystemError> create_folders(const std::filesystem::path& path, unsigned permissions) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
        std::filesystem::create_directories(parent, ec);
        if (ec) return SystemError(ec.value());
    }
    if (::mkdir(path.c_str(), permissions) != 0 && errno != EEXIST) return SystemError(errno);
    return std::nullopt;
}

}  // namespace kovalith
