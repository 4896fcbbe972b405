// The walker's folder tree: every folder below a root opened relative to its parent's descriptor by its
// remembered name, never through a link, with a bounded number of descriptors open.
#pragma once

#include "platform/dir_listing.h"
#include "platform/errors.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace kovalith {

class FolderTree;
class RemovalDir;

// One folder of a FolderTree, known by its name in its parent; it keeps its parent (and so the whole way
// up to the root) known. Its descriptor, when it has one, belongs to the tree.
struct TreeFolder;
using FolderRef = std::shared_ptr<TreeFolder>;

// A folder of a FolderTree held open: its descriptor stays open while this lives. Move-only; must not
// outlive its tree.
class OpenFolder {
public:
    OpenFolder() = default;
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    explicit operator bool() const { return folder_ != nullptr; }

    // Every entry from the start, in listing order, "." and ".." left out, each with its own metadata (a
    // link is not followed); entries whose metadata cannot be read are left out, and a listing that
    // fails part-way gives what was read, with the system's code in `error` when given (else 0). One
    // listing of a folder at a time.
    std::vector<DirEntry> list(int* error = nullptr) const;

    // True when `name` can be looked up here, a final link followed.
    bool exists(const std::filesystem::path& name) const;

    // The folder's identity, and whether another file system is mounted on it.
    NodeId id() const;
    bool is_mount_root() const;

private:
    friend class FolderTree;
    friend class RemovalDir;
    OpenFolder(FolderTree* tree, FolderRef folder);
    int fd() const;
    void release();
    FolderTree* tree_ = nullptr;
    FolderRef folder_;
};

// The folders of one walk. Thread-safe: several threads may create, open and release folders at once.
// A folder's descriptor is kept after use while some of its subfolders, known to the tree, are still to
// be opened from it; at most `max_open` descriptors are kept that way (the least recently used are
// closed first) and reopened later, name by name from the nearest open folder above. When the process
// runs out of descriptors, an open closes every kept one and tries again, so a low limit costs time
// but never an entry. A reopened folder must still be the same one (device and inode), or it is gone.
class FolderTree {
public:
    static constexpr size_t kDefaultMaxOpen = 64;

    explicit FolderTree(size_t max_open = kDefaultMaxOpen);
    ~FolderTree();  // every FolderRef and OpenFolder of the tree must be gone by then
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // The root folder at `path`; a final link there is followed when `follow`. When it has to be opened
    // again, it must still be the folder first opened there.
    FolderRef root(std::filesystem::path path, bool follow);

    // The subfolder `name` (one component) of `parent`, not opened yet. The parent's descriptor is kept
    // for it until it is first opened, or, with `keep_parent`, until it is released.
    FolderRef child(const FolderRef& parent, std::filesystem::path name, bool keep_parent = false);

    // Opens the folder: relative to its parent, never following a link below the root (a link, a file
    // or a missing entry is refused with the system's code). The handle is never empty.
    SystemResult<OpenFolder> open(const FolderRef& folder);

    // The parent of the open folder `child` (not the root's): its kept descriptor, or else reached
    // through ".." from `child` and accepted only when it is still the same folder.
    SystemResult<OpenFolder> open_parent(const OpenFolder& child);

    // Descriptors of this tree open at the moment (kept or held).
    size_t open_count() const;

private:
    friend class OpenFolder;
    friend class RemovalDir;
    friend struct TreeFolder;

    // A root whose descriptor `fd` the caller opened as `name` in the folder `base_fd`, which must stay
    // open as long as the tree (the removal's item in its holder); reopened there when needed.
    SystemResult<FolderRef> adopt_root(int fd, int base_fd, std::filesystem::path name);

    struct Identity {
        NodeId id;
        bool mount_root = false;
    };
    SystemResult<int> open_step(TreeFolder* node, int base_fd, Identity& identity);
    bool install(TreeFolder* node, int fd, const Identity& identity);
    void hold(TreeFolder* node);
    void unhold(TreeFolder* node);
    void unhold_locked(TreeFolder* node);
    void drop_claim(TreeFolder* node);
    void keep_or_close(TreeFolder* node);
    void close_fd(TreeFolder* node);
    void trim();
    bool relieve(std::unique_lock<std::mutex>& lock, size_t& waits);
    void forget(TreeFolder* node);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    size_t max_open_;
    size_t open_ = 0;
    uint64_t given_back_ = 0;  // how often a folder of the walk was let go, for the threads waiting on one
    TreeFolder* kept_first_ = nullptr;  // kept descriptors, least recently used first
    TreeFolder* kept_last_ = nullptr;
};

// The path of `folder`: its root's path joined with the names on the way down.
std::filesystem::path folder_path(const FolderRef& folder);

}  // namespace kovalith
