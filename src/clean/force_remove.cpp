// Permanent removal as an iterative depth-first walk through the walker's folder tree: only the folder
// being emptied is held open, its parents' descriptors are kept within the tree's bound.
#include "clean/force_remove.h"

#include "platform/folder_tree.h"
#include "platform/removal.h"

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace kovalith {

namespace {

// A real folder being emptied.
struct Frame {
    FolderRef folder;
    std::filesystem::path name;     // its name in its parent
    std::vector<DirEntry> entries;  // its listing; each entry's kind is read again right before it goes
    size_t next = 0;
    int listing_error = 0;          // a listing that broke off counts after the entries read before it
    std::optional<SystemError> first_error;
};

void remember(std::optional<SystemError>& first, std::optional<SystemError> error) {
    if (!first) first = std::move(error);
}

// Deletes an entry that is not a folder; when refused, makes it writable and tries once more.
std::optional<SystemError> remove_non_folder(const RemovalDir& dir, const std::filesystem::path& name) {
    auto first = dir.remove_entry(name);
    if (!first) return std::nullopt;
    if (dir.make_entry_writable(name)) return first;
    return dir.remove_entry(name);
}

// Makes the open folder writable and reads its listing into a new frame.
void push_frame(const OpenFolder& open, FolderRef folder, std::filesystem::path name, std::vector<Frame>& stack) {
    (void)RemovalDir::view(open).make_writable();
    Frame frame;
    frame.folder = std::move(folder);
    frame.name = std::move(name);
    frame.entries = open.list(&frame.listing_error);
    stack.push_back(std::move(frame));
}

std::filesystem::path entry_path(const std::filesystem::path& root, const std::vector<Frame>& stack,
                                 const std::filesystem::path& name) {
    std::filesystem::path path = root;
    for (size_t i = 1; i < stack.size(); ++i) path /= stack[i].name;
    return path / name;
}

// The first failure met in depth-first order when the walk cannot go on: the outer frames' failures
// came before everything in the inner ones.
SystemError abandon(const std::vector<Frame>& stack, SystemError error) {
    for (const Frame& frame : stack)
        if (frame.first_error) return *frame.first_error;
    return error;
}

}  // namespace

std::optional<SystemError> force_remove(const std::filesystem::path& path) {
    return detail::force_remove_probed(path, {});
}

std::optional<SystemError> force_remove_entry(const RemovalDir& holder, const std::filesystem::path& name,
                                              const std::optional<NodeId>& folder_id) {
    return detail::force_remove_entry_probed(holder, name, name, folder_id, {});
}

std::optional<SystemError> detail::force_remove_probed(const std::filesystem::path& path, const RemovalProbe& probe) {
    std::filesystem::path root_name;
    const auto holder = RemovalDir::open_holder(path, root_name);
    if (!holder) return holder.error();
    return force_remove_entry_probed(*holder, root_name, path, std::nullopt, probe);
}

std::optional<SystemError> detail::force_remove_entry_probed(const RemovalDir& holder_dir,
                                                             const std::filesystem::path& root_name,
                                                             const std::filesystem::path& path,
                                                             const std::optional<NodeId>& folder_id,
                                                             const RemovalProbe& probe) {
    const RemovalDir* holder = &holder_dir;

    // Most entries are files that go at once; only a refusal needs to know what the entry is.
    auto first = holder->remove_entry(root_name);
    if (!first) return std::nullopt;
    if (first->code() == ENOENT) return first;
    EntryKind kind = EntryKind::Other;
    if (auto e = holder->entry_kind(root_name, kind)) return e;
    if (probe) probe(path);
    if (kind != EntryKind::Dir) {
        if (holder->make_entry_writable(root_name)) return first;
        return holder->remove_entry(root_name);
    }

    FolderTree tree;
    std::vector<Frame> stack;
    OpenFolder current;  // the folder being emptied, the only one held open
    {
        auto entered = holder->enter_root(tree, root_name);
        if (!entered) return entered.error();
        FolderRef root = std::move(*entered);
        auto opened = tree.open(root);
        if (!opened) return opened.error();
        current = std::move(*opened);
        if (folder_id && current.id() != *folder_id) return SystemError(ENOENT);  // not the folder recorded
        // Another volume mounted here is not entered: only the name is removed, which the system refuses
        // while the mount stands.
        if (current.is_mount_root()) {
            current = OpenFolder();
            return holder->remove_folder(root_name);
        }
        push_frame(current, std::move(root), root_name, stack);
    }
    for (;;) {
        Frame& top = stack.back();
        if (top.next < top.entries.size()) {
            const std::filesystem::path name = std::move(top.entries[top.next++].name);
            const RemovalDir dir = RemovalDir::view(current);
            std::optional<SystemError> outcome = dir.entry_kind(name, kind);
            if (!outcome) {
                if (probe) probe(entry_path(path, stack, name));
                if (kind == EntryKind::Dir) {
                    // The parent's descriptor is kept for the subfolder until the subfolder is gone.
                    FolderRef child = tree.child(top.folder, name, true);
                    auto opened = tree.open(child);
                    OpenFolder open = opened ? std::move(*opened) : OpenFolder();
                    if (!opened) {
                        outcome = opened.error();
                    } else if (open.is_mount_root()) {
                        open = OpenFolder();
                        outcome = dir.remove_folder(name);
                    } else {
                        push_frame(open, std::move(child), name, stack);  // `top` is no longer the top
                        current = std::move(open);
                        continue;
                    }
                } else {
                    outcome = remove_non_folder(dir, name);
                }
            }
            if (outcome) remember(top.first_error, std::move(outcome));
            continue;
        }
        if (top.listing_error != 0) remember(top.first_error, SystemError(top.listing_error));

        // The folder is done: remove it from its parent, which is opened again if it had to be closed.
        if (stack.size() == 1) {
            current = OpenFolder();
            return top.first_error ? top.first_error : holder->remove_folder(root_name);
        }
        auto parent = tree.open_parent(current);
        if (!parent) {
            remember(top.first_error, parent.error());
            return abandon(stack, parent.error());
        }
        current = std::move(*parent);
        Frame done = std::move(stack.back());
        stack.pop_back();
        auto outcome = done.first_error ? done.first_error : RemovalDir::view(current).remove_folder(done.name);
        if (outcome) remember(stack.back().first_error, std::move(outcome));
    }
}

}  // namespace kovalith
