// The recycle bin on Linux: the freedesktop Trash written on descriptors. The ".trashinfo" record is made
// first (O_EXCL, under a name of its own), then the entry is renamed into "files" from the folder that
// holds it, with no second lookup of its path; the record goes again when the rename fails. Texts of
// failures are GIO's own, in the user's language where GLib has them.
#include "platform/trash.h"

#include "platform/entry_stat_linux.h"
#include "platform/path_text.h"
#include "platform/removal.h"
#include "util/text.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <libintl.h>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace kovalith {

namespace {

constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// GIO's message `msgid` in the user's language (as UTF-8, as GLib itself asks for its messages), filled
// in as printf does with the texts given.
template <typename... Texts>
SystemError gio_error(const char* msgid, const Texts&... texts) {
    static std::once_flag utf8;
    std::call_once(utf8, [] { bind_textdomain_codeset("glib20", "UTF-8"); });
    gchar* filled = g_strdup_printf(g_dgettext("glib20", msgid), texts.c_str()...);
    std::string text = filled ? filled : msgid;
    g_free(filled);
    if (const size_t end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
    return SystemError::other(lossy_utf8(text));
}

std::string strerror_text(int code) { return g_strerror(code); }

struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// The two folders of one trash, open as path descriptors.
struct Bin {
    int files = -1;
    int info = -1;
    std::string topdir;  // a volume's trash: the mount point's path, which "Path" is given relative to
    void close() {
        if (files >= 0) ::close(files);
        if (info >= 0) ::close(info);
        files = info = -1;
    }
};

// Opens the folder `name` in `dir`, made first (mode 0700) when missing; never through a link. -1 with
// errno set on failure.
int open_made(int dir, const char* name) {
    if (mkdirat(dir, name, 0700) != 0 && errno != EEXIST) return -1;
    return openat(dir, name, kDirFlags);
}

// Opens "files" and "info" of the trash folder `trash` (taken over) into `bin`; false with errno set.
bool open_bin(int trash, Bin& bin) {
    FdCloser owner{trash};
    bin.files = open_made(trash, "files");
    if (bin.files < 0) return false;
    bin.info = open_made(trash, "info");
    if (bin.info >= 0) return true;
    const int error = errno;
    bin.close();
    errno = error;
    return false;
}

// File systems that live in memory or only serve the system: GIO keeps no trash on them.
bool is_internal_file_system(int fd) {
    struct statfs info;
    if (fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case TMPFS_MAGIC: case OVERLAYFS_SUPER_MAGIC: case RAMFS_MAGIC: case PROC_SUPER_MAGIC: case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC: case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC: case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC: case SECURITYFS_MAGIC: case BPF_FS_MAGIC: case PSTOREFS_MAGIC: case EFIVARFS_MAGIC:
        case HUGETLBFS_MAGIC: case NSFS_MAGIC: case AUTOFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

bool read_id(int fd, NodeId& id, bool& mount_root) {
    EntryInfo info;
    if (!read_entry_info(fd, "", info, AT_EMPTY_PATH)) return false;
    id = info.id;
    mount_root = info.mount_root;
    return true;
}

// The mount point above the open folder `fd` (the folder itself when it is one), reached through ".."
// steps; -1 when it cannot be found.
int open_topdir(int fd) {
    int current = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    NodeId id;
    bool mount_root = false;
    if (current < 0 || !read_id(current, id, mount_root)) {
        if (current >= 0) ::close(current);
        return -1;
    }
    while (!mount_root) {
        const int parent = openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        NodeId parent_id;
        bool parent_root = false;
        if (parent < 0 || !read_id(parent, parent_id, parent_root)) {
            if (parent >= 0) ::close(parent);
            ::close(current);
            return -1;
        }
        // The file system's root, or a step onto another device, ends the way up.
        if (parent_id == id || parent_id.device != id.device) {
            ::close(parent);
            break;
        }
        ::close(current);
        current = parent;
        id = parent_id;
        mount_root = parent_root;
    }
    return current;
}

std::string fd_path(int fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return {};
    return std::string(buffer, static_cast<size_t>(n));
}

// The path as the trash records it: bytes other than letters, digits, "-._~" and "/" as %XX.
std::string percent_encoded(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const unsigned char c : bytes) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The name of try number `n` in the trash: the name itself, then with ".n" before its first dot (or at
// its end), as GIO names them: "a.tar.gz", "a.2.tar.gz", "a.3.tar.gz".
std::string numbered_name(const std::string& name, int n) {
    if (n == 1) return name;
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Like the kernel's renameat2 RENAME_NOREPLACE; file systems without it are asked whether the target
// exists first.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
    if (renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    struct stat st;
    if (fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(from_dir, from, to_dir, to);
}

constexpr int kMaxNames = 1000000;

}  // namespace

struct Trash::Impl {
    bool home_read = false;
    std::string home_path;             // $XDG_DATA_HOME/Trash; empty when the data folder is not known
    std::optional<dev_t> home_device;  // the file system the home trash is (or will be) on
    std::optional<Bin> home;
    std::optional<SystemError> home_error;
    std::map<std::pair<uint64_t, uint64_t>, Bin> volumes;  // by the identity of the mount point

    ~Impl() {
        if (home) home->close();
        for (auto& [id, bin] : volumes) bin.close();
    }

    void read_home() {
        if (home_read) return;
        home_read = true;
        const char* data = g_get_user_data_dir();
        if (!data || data[0] != '/') return;
        home_path = std::string(data) + "/Trash";
        // Where the trash will be made when it is missing: the nearest folder above that exists.
        std::filesystem::path at = home_path;
        for (;;) {
            struct stat st;
            if (stat(at.c_str(), &st) == 0) {
                home_device = st.st_dev;
                return;
            }
            if (at == at.root_path() || at.empty()) return;
            at = at.parent_path();
        }
    }

    // The home trash, made when missing.
    const Bin* home_bin() {
        if (home) return &*home;
        if (home_error) return nullptr;
        Bin bin;
        int trash = -1;
        if (g_mkdir_with_parents(home_path.c_str(), 0700) != 0 ||
            (trash = ::open(home_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0 || !open_bin(trash, bin)) {
            home_error = gio_error("Unable to create trash directory %s: %s", lossy_utf8(home_path),
                                   strerror_text(errno));
            return nullptr;
        }
        home = bin;
        return &*home;
    }

    // The trash of the volume whose mount point is `topdir` (taken over): "$topdir/.Trash/$uid" when
    // ".Trash" is a sticky folder that is not a link, else "$topdir/.Trash-$uid"; each made when
    // missing and used only when it is a folder of the user's own.
    const Bin* volume_bin(int topdir_fd) {
        FdCloser topdir{topdir_fd};
        NodeId id;
        bool mount_root = false;
        if (!read_id(topdir_fd, id, mount_root)) return nullptr;
        const auto key = std::make_pair(id.device, id.node);
        if (auto found = volumes.find(key); found != volumes.end()) return &found->second;

        const uid_t uid = geteuid();
        const std::string uid_text = std::to_string(uid);
        auto own_folder = [uid](int fd) {
            struct stat st;
            return fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
        };
        Bin bin;
        bin.topdir = fd_path(topdir_fd);
        struct stat shared;
        if (fstatat(topdir_fd, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
            (shared.st_mode & S_ISVTX)) {
            FdCloser dot{openat(topdir_fd, ".Trash", kDirFlags)};
            const int mine = dot.fd >= 0 ? open_made(dot.fd, uid_text.c_str()) : -1;
            if (own_folder(mine)) {
                if (open_bin(mine, bin)) return &volumes.emplace(key, bin).first->second;
            } else if (mine >= 0) {
                ::close(mine);
            }
        }
        const int mine = open_made(topdir_fd, (".Trash-" + uid_text).c_str());
        if (!own_folder(mine)) {
            if (mine >= 0) ::close(mine);
            return nullptr;
        }
        if (!open_bin(mine, bin)) return nullptr;
        return &volumes.emplace(key, bin).first->second;
    }
};

Trash::Trash() : impl_(std::make_unique<Impl>()) {}
Trash::~Trash() = default;

std::optional<SystemError> Trash::move(const RemovalDir& holder, const std::filesystem::path& name,
                                       const std::filesystem::path& original, const std::optional<NodeId>& folder_id) {
    struct stat st;
    if (fstatat(holder.fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return SystemError(errno);
    if (S_ISDIR(st.st_mode) && folder_id &&
        NodeId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)} != *folder_id)
        return SystemError(ENOENT);

    std::error_code ec;
    const std::filesystem::path absolute = original.is_absolute() ? original : std::filesystem::absolute(original, ec);
    const std::string shown = path_display(absolute);

    Impl& state = *impl_;
    state.read_home();
    const Bin* bin = nullptr;
    std::string recorded = absolute.native();
    if (state.home_device && st.st_dev == *state.home_device) {
        bin = state.home_bin();
        if (!bin) return state.home_error;
    } else {
        if (is_internal_file_system(holder.fd_)) return gio_error("Trashing on system internal mounts is not supported");
        const int topdir = open_topdir(holder.fd_);
        if (topdir < 0) return gio_error("Unable to find toplevel directory to trash %s", shown);
        const std::string topdir_path = fd_path(topdir);
        bin = state.volume_bin(topdir);
        if (!bin) {
            const std::string trash = (topdir_path == "/" ? "" : topdir_path) + "/.Trash-" + std::to_string(geteuid());
            return gio_error("Unable to find or create trash directory %s to trash %s", lossy_utf8(trash), shown);
        }
        // Below its mount point, the original place is written relative to it, as the trash's readers expect.
        const std::string& top = bin->topdir;
        if (!top.empty() && top != "/" && recorded.size() > top.size() + 1 && recorded.starts_with(top) &&
            recorded[top.size()] == '/') {
            recorded = recorded.substr(top.size() + 1);
        }
    }

    char when[32];
    const time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local) || strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local) == 0) when[0] = 0;
    const std::string record =
        "[Trash Info]\nPath=" + percent_encoded(recorded) + "\nDeletionDate=" + std::string(when) + "\n";

    for (int n = 1; n <= kMaxNames; ++n) {
        const std::string trashed = numbered_name(name.native(), n);
        const std::string info_name = trashed + ".trashinfo";
        const int info = openat(bin->info, info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (info < 0 && errno == EEXIST) continue;
        if (info < 0) return gio_error("Unable to create trashing info file for %s: %s", shown, strerror_text(errno));
        const bool written = write_all(info, record);
        const int write_error = errno;
        ::close(info);
        if (!written) {
            unlinkat(bin->info, info_name.c_str(), 0);
            return gio_error("Unable to create trashing info file for %s: %s", shown, strerror_text(write_error));
        }
        if (rename_no_replace(holder.fd_, name.c_str(), bin->files, trashed.c_str()) == 0) return std::nullopt;
        const int error = errno;
        unlinkat(bin->info, info_name.c_str(), 0);
        if (error == EEXIST) continue;  // a file without a record holds that name
        if (error == EXDEV) return gio_error("Unable to trash file %s across filesystem boundaries", shown);
        return gio_error("Unable to trash file %s: %s", shown, strerror_text(error));
    }
    return gio_error("Unable to trash file %s: %s", shown, strerror_text(EEXIST));
}

std::optional<SystemError> move_to_trash(const std::filesystem::path& path) {
    std::filesystem::path name;
    const auto holder = RemovalDir::open_holder(path, name);
    if (!holder) return holder.error();
    Trash trash;
    return trash.move(*holder, name, path);
}

}  // namespace kovalith
