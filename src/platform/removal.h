// Open folders for removing a tree in place: every step works relative to an open folder and never follows
// a symbolic link, so an entry that is swapped for a link while the tree is removed is never followed.
#pragma once

#include "platform/dir_listing.h"
#include "platform/errors.h"
#include "platform/folder_tree.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kovalith {

// An open folder through which its entries are examined and removed by name. Move-only; closes itself.
// All names are single components relative to this folder.
class RemovalDir {
public:
    // Opens the folder that holds the last component of `path` and stores that component in `name`. The
    // folder is reached as a walk reaches it: component by component from the root folder (from the
    // current folder for a relative path), each step opened relative to the one before, so no limit on
    // the path's length applies; links on the way are followed as the system follows them (at most 40,
    // else the too-many-links code). With `expected`, the folder is accepted only when it is that one
    // (device and inode): another folder at that path, as one swapped for a link or covered by a mount,
    // gives the not-found code. Trailing separators and "." components are ignored. A path without a last
    // name (a root, ".", a path ending in "..") is refused with the invalid-argument code. The holder needs
    // no permission to be listed; it serves to reach, open and remove its entries, which from then on are
    // named relative to it, never by a path again.
    static SystemResult<RemovalDir> open_holder(const std::filesystem::path& path, std::filesystem::path& name,
                                                const std::optional<NodeId>& expected = std::nullopt);

    // Opens the sub-folder `name`. Anything that is not a real folder at the moment of opening, a symbolic
    // link to a folder included, is refused with the system's code; nothing is followed.
    SystemResult<RemovalDir> open_folder(const std::filesystem::path& name) const;

    // Opens the sub-folder `name` as described for open_folder and makes it the root of `tree`, whose
    // folders below it are then reached by their names. The folder is never empty.
    SystemResult<FolderRef> enter_root(FolderTree& tree, const std::filesystem::path& name) const;

    // These operations on a folder that a FolderTree holds open; the descriptor stays the tree's, so the
    // view must not outlive `folder`.
    static RemovalDir view(const OpenFolder& folder);

    // Opens this folder's parent, but only when it is still the folder `expected`: after this folder has
    // been moved elsewhere, the not-found code is given and nothing is opened.
    SystemResult<RemovalDir> open_parent(const NodeId& expected) const;

    // The identity of this folder, read when it was opened.
    NodeId id() const { return id_; }

    // True when this folder is the root of a mounted file system (a mount point); such a folder belongs
    // to another volume and is never entered by a removal.
    bool is_mount_root() const { return mount_root_; }

    // The kind of the entry itself, a link not followed; nothing, or the error.
    std::optional<SystemError> entry_kind(const std::filesystem::path& name, EntryKind& kind) const;

    // The identity of the entry itself, a link not followed; or the error.
    SystemResult<NodeId> entry_id(const std::filesystem::path& name) const;

    // The names of this folder's entries in listing order, "." and ".." left out. A listing that fails
    // part-way gives the names read until then and its error in `error` (nothing when the listing is whole).
    std::vector<std::filesystem::path> list_names(std::optional<SystemError>& error) const;

    // Gives this folder's owner the write permission (clears the read-only attribute); nothing or the error.
    std::optional<SystemError> make_writable() const;

    // Gives the entry's owner the write permission, never through a link (a link is refused);
    // nothing or the error.
    std::optional<SystemError> make_entry_writable(const std::filesystem::path& name) const;

    // Deletes the entry that is not a folder; a link is removed itself, never its target. Nothing or the error.
    std::optional<SystemError> remove_entry(const std::filesystem::path& name) const;

    // Removes the empty sub-folder `name`; nothing or the error.
    std::optional<SystemError> remove_folder(const std::filesystem::path& name) const;

    RemovalDir(RemovalDir&& other) noexcept;
    RemovalDir& operator=(RemovalDir&& other) noexcept;
    RemovalDir(const RemovalDir&) = delete;
    RemovalDir& operator=(const RemovalDir&) = delete;
    ~RemovalDir();

private:
    friend class Trash;
    RemovalDir(int fd, NodeId id, bool mount_root) : fd_(fd), id_(id), mount_root_(mount_root) {}
    static SystemResult<RemovalDir> adopt(int fd);
    int fd_ = -1;
    NodeId id_;
    bool mount_root_ = false;
    bool owned_ = true;  // false for a view: the descriptor is not closed here
};

}  // namespace kovalith
