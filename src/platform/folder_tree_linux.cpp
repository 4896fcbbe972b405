// The walker's folder tree on Linux: openat(O_NOFOLLOW | O_DIRECTORY) relative to the parent's descriptor,
// getdents64 and statx per entry, and a kept set of descriptors in least-recently-used order.
#include "platform/folder_tree.h"

#include "platform/entry_stat_linux.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace kovalith {

struct TreeFolder {
    FolderTree* tree = nullptr;
    FolderRef parent;             // nothing for the root
    std::filesystem::path name;   // one component; the root: its path
    bool follow = false;          // the root: a final link at its path is followed
    int base_fd = AT_FDCWD;       // the root: the folder its name is opened in (not owned)
    bool keep_parent = false;     // the claim on the parent lasts until this folder is released
    // Guarded by the tree's mutex.
    bool claiming = false;        // the parent keeps its descriptor for this folder
    bool opened = false;          // opened at least once: `id` is known
    bool mount_root = false;
    NodeId id;
    int fd = -1;
    size_t holds = 0;             // OpenFolders and opens in progress using `fd`
    size_t claims = 0;            // subfolders that want `fd` kept
    bool kept = false;            // in the tree's kept list
    TreeFolder* prev = nullptr;
    TreeFolder* next = nullptr;

    // A chain of folders whose last holder goes is released one folder at a time, never by recursion.
    ~TreeFolder() {
        if (tree) tree->forget(this);
        FolderRef up = std::move(parent);
        while (up && up.use_count() == 1) {
            if (up->tree) up->tree->forget(up.get());  // while its parent is still known
            FolderRef next = std::move(up->parent);
            up.reset();
            up = std::move(next);
        }
    }
};

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// The identity and mount flag of an open folder; false when they cannot be read.
bool read_identity(int fd, NodeId& id, bool& mount_root) {
    EntryInfo info;
    if (!read_entry_info(fd, "", info, AT_EMPTY_PATH)) return false;
    id = info.id;
    mount_root = info.mount_root;
    return true;
}

}  // namespace

// ---- OpenFolder

OpenFolder::OpenFolder(FolderTree* tree, FolderRef folder) : tree_(tree), folder_(std::move(folder)) {}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : tree_(other.tree_), folder_(std::move(other.folder_)) {
    other.tree_ = nullptr;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        release();
        tree_ = other.tree_;
        folder_ = std::move(other.folder_);
        other.tree_ = nullptr;
    }
    return *this;
}

OpenFolder::~OpenFolder() { release(); }

void OpenFolder::release() {
    if (tree_ && folder_) tree_->unhold(folder_.get());
    folder_.reset();
    tree_ = nullptr;
}

int OpenFolder::fd() const { return folder_ ? folder_->fd : -1; }

NodeId OpenFolder::id() const { return folder_ ? folder_->id : NodeId{}; }

bool OpenFolder::is_mount_root() const { return folder_ && folder_->mount_root; }

std::vector<DirEntry> OpenFolder::list(int* error) const {
    std::vector<DirEntry> entries;
    if (error) *error = 0;
    const int dir = fd();
    if (dir < 0 || lseek(dir, 0, SEEK_SET) != 0) {
        if (error) *error = dir < 0 ? EBADF : errno;
        return entries;
    }
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = getdents64(dir, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && error) *error = errno;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            EntryInfo info;
            if (!read_entry_info(dir, name, info)) continue;
            entries.push_back(DirEntry{std::filesystem::path(name), info});
        }
    }
    return entries;
}

bool OpenFolder::exists(const std::filesystem::path& name) const {
    struct stat st;
    return fd() >= 0 && fstatat(fd(), name.c_str(), &st, 0) == 0;
}

// ---- FolderTree

FolderTree::FolderTree(size_t max_open) : max_open_(std::max<size_t>(1, max_open)) {}

FolderTree::~FolderTree() = default;

FolderRef FolderTree::root(std::filesystem::path path, bool follow) {
    auto node = std::make_shared<TreeFolder>();
    node->tree = this;
    node->name = std::move(path);
    node->follow = follow;
    return node;
}

SystemResult<FolderRef> FolderTree::adopt_root(int fd, int base_fd, std::filesystem::path name) {
    auto node = std::make_shared<TreeFolder>();
    node->name = std::move(name);
    node->base_fd = base_fd;
    if (!read_identity(fd, node->id, node->mount_root)) {
        const int error = errno;
        ::close(fd);
        return SystemError(error);
    }
    node->tree = this;
    node->opened = true;
    std::lock_guard lock(mutex_);
    node->fd = fd;
    ++open_;
    node->holds = 1;
    unhold_locked(node.get());
    return node;
}

FolderRef FolderTree::child(const FolderRef& parent, std::filesystem::path name, bool keep_parent) {
    auto node = std::make_shared<TreeFolder>();
    node->tree = this;
    node->parent = parent;
    node->name = std::move(name);
    node->keep_parent = keep_parent;
    std::lock_guard lock(mutex_);
    node->claiming = true;
    ++parent->claims;
    return node;
}

size_t FolderTree::open_count() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// Opens `node` relative to `base_fd` (the root by its path) and reads what it is: the new descriptor.
SystemResult<int> FolderTree::open_step(TreeFolder* node, int base_fd, Identity& identity) {
    const int fd = node->parent ? openat(base_fd, node->name.c_str(), kOpenFlags | O_NOFOLLOW)
                                : openat(node->base_fd, node->name.c_str(), kOpenFlags | (node->follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return SystemError(errno);
    if (!read_identity(fd, identity.id, identity.mount_root)) {
        const int error = errno;
        ::close(fd);
        return SystemError(error);
    }
    return fd;
}

// Gives `node` the descriptor `fd` and holds it; with the lock held. False (the descriptor closed) when
// the folder is not the one opened before.
bool FolderTree::install(TreeFolder* node, int fd, const Identity& identity) {
    if (node->fd >= 0) {
        ::close(fd);  // another thread opened it meanwhile
    } else {
        if (node->opened && identity.id != node->id) {
            ::close(fd);
            return false;
        }
        node->fd = fd;
        node->id = identity.id;
        node->mount_root = identity.mount_root;
        node->opened = true;
        ++open_;
    }
    hold(node);
    return true;
}

void FolderTree::hold(TreeFolder* node) {
    if (node->holds++ == 0 && node->kept) {
        // Out of the kept list while in use.
        (node->prev ? node->prev->next : kept_first_) = node->next;
        (node->next ? node->next->prev : kept_last_) = node->prev;
        node->prev = node->next = nullptr;
        node->kept = false;
    }
}

void FolderTree::unhold(TreeFolder* node) {
    {
        std::lock_guard lock(mutex_);
        unhold_locked(node);
        ++given_back_;
    }
    released_.notify_all();
}

void FolderTree::unhold_locked(TreeFolder* node) {
    if (--node->holds == 0) keep_or_close(node);
}

// A descriptor no longer in use stays for the subfolders that still want it, else it is closed.
void FolderTree::keep_or_close(TreeFolder* node) {
    if (node->fd < 0) return;
    if (node->claims == 0) {
        close_fd(node);
        return;
    }
    node->prev = kept_last_;
    node->next = nullptr;
    (kept_last_ ? kept_last_->next : kept_first_) = node;
    kept_last_ = node;
    node->kept = true;
    trim();
}

void FolderTree::close_fd(TreeFolder* node) {
    if (node->kept) {
        (node->prev ? node->prev->next : kept_first_) = node->next;
        (node->next ? node->next->prev : kept_last_) = node->prev;
        node->prev = node->next = nullptr;
        node->kept = false;
    }
    if (node->fd >= 0) {
        ::close(node->fd);
        node->fd = -1;
        --open_;
    }
}

void FolderTree::trim() {
    while (open_ > max_open_ && kept_first_) close_fd(kept_first_);
}

void FolderTree::drop_claim(TreeFolder* node) {
    if (!node->claiming) return;
    node->claiming = false;
    TreeFolder* parent = node->parent.get();
    if (--parent->claims == 0 && parent->holds == 0) keep_or_close(parent);
}

// After the system refused a descriptor: closes every kept one and keeps fewer from now on; with none
// kept, waits for other threads of the walk to give one back. The wait goes on for as long as they do
// (each holds one only while it lists a folder, so a waiting thread gets its turn); false only after a
// second of waits in which no folder of the walk was let go, when the descriptors are held elsewhere.
bool FolderTree::relieve(std::unique_lock<std::mutex>& lock, size_t& waits) {
    if (kept_first_) {
        max_open_ = std::max<size_t>(1, std::min(max_open_, open_ - 1));
        while (kept_first_) close_fd(kept_first_);
        return true;
    }
    constexpr size_t kMaxWaits = 50;
    if (waits++ >= kMaxWaits) return false;
    const uint64_t before = given_back_;
    released_.wait_for(lock, std::chrono::milliseconds(20));
    if (given_back_ != before) waits = 0;
    return true;
}

SystemResult<OpenFolder> FolderTree::open(const FolderRef& folder) {
    TreeFolder* target = folder.get();
    std::unique_lock lock(mutex_);
    size_t waits = 0;
    for (;;) {
        if (target->fd >= 0) {
            hold(target);
            if (!target->keep_parent) drop_claim(target);
            return OpenFolder(this, folder);
        }
        // The folders from the target up to the nearest open one (or the root) are opened top down.
        std::vector<TreeFolder*> chain;
        TreeFolder* base = target;
        while (base && base->fd < 0) {
            chain.push_back(base);
            base = base->parent.get();
        }
        if (base) hold(base);
        lock.unlock();
        TreeFolder* current = base;
        int failure = 0;
        for (auto it = chain.rbegin(); it != chain.rend() && failure == 0; ++it) {
            Identity identity;
            const auto fd = open_step(*it, current ? current->fd : AT_FDCWD, identity);
            if (!fd) failure = fd.error().code();
            lock.lock();
            if (fd && !install(*it, *fd, identity)) failure = ENOENT;
            if (failure == 0) {
                if (current) unhold_locked(current);
                current = *it;
            }
            lock.unlock();
        }
        lock.lock();
        if (current && current != target) unhold_locked(current);
        if (failure == 0) {
            if (!target->keep_parent) drop_claim(target);
            return OpenFolder(this, folder);
        }
        if (out_of_descriptors(failure) && relieve(lock, waits)) continue;
        if (!target->keep_parent) drop_claim(target);
        return SystemError(failure);
    }
}

SystemResult<OpenFolder> FolderTree::open_parent(const OpenFolder& child) {
    const FolderRef parent = child.folder_ ? child.folder_->parent : nullptr;
    if (!parent) return SystemError(EINVAL);
    std::unique_lock lock(mutex_);
    size_t waits = 0;
    for (;;) {
        if (parent->fd >= 0) {
            hold(parent.get());
            return OpenFolder(this, parent);
        }
        lock.unlock();
        int failure = 0;
        Identity identity;
        int fd = openat(child.fd(), "..", kOpenFlags);
        if (fd < 0) {
            failure = errno;
        } else if (!read_identity(fd, identity.id, identity.mount_root)) {
            failure = errno;
            ::close(fd);
            fd = -1;
        }
        lock.lock();
        // ".." of a folder moved elsewhere is another folder: `install` refuses it.
        if (fd >= 0 && install(parent.get(), fd, identity)) return OpenFolder(this, parent);
        if (failure == 0) failure = ENOENT;
        if (out_of_descriptors(failure) && relieve(lock, waits)) continue;
        return SystemError(failure);
    }
}

void FolderTree::forget(TreeFolder* node) {
    std::lock_guard lock(mutex_);
    drop_claim(node);
    close_fd(node);
}

std::filesystem::path folder_path(const FolderRef& folder) {
    std::vector<const TreeFolder*> chain;
    for (const TreeFolder* node = folder.get(); node; node = node->parent.get()) chain.push_back(node);
    std::filesystem::path path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path /= (*it)->name;
    return path;
}

}  // namespace kovalith
