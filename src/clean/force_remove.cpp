// Permanent removal as an iterative depth-first walk over open folders, with a bounded number of them open.
#include "clean/force_remove.h"

#include "platform/removal.h"

#include <cerrno>
#include <optional>
#include <vector>

namespace kovalith {

namespace {

// How many folders of the current branch stay open; deeper branches reopen their parents on the way
// back, checking that each is still the folder it was.
constexpr size_t kOpenFolders = 16;

// A real folder being emptied.
struct Frame {
    std::optional<RemovalDir> dir;  // open for the innermost kOpenFolders frames, and always for the last
    NodeId id;
    std::filesystem::path name;     // its name in its parent
    std::vector<std::filesystem::path> names;
    size_t next = 0;
    int listing_error = 0;          // a listing that broke off counts after the names read before it
    int first_error = 0;
};

void remember(int& first, int error) {
    if (first == 0) first = error;
}

// Deletes an entry that is not a folder; when refused, makes it writable and tries once more.
int remove_non_folder(const RemovalDir& dir, const std::filesystem::path& name) {
    const int first = dir.remove_entry(name);
    if (first == 0) return 0;
    if (dir.make_entry_writable(name) != 0) return first;
    return dir.remove_entry(name);
}

// Opens the folder `name` in `parent`, makes it writable and reads its listing into a new frame.
int enter_folder(const RemovalDir& parent, const std::filesystem::path& name, std::vector<Frame>& stack) {
    int error = 0;
    auto dir = parent.open_folder(name, error);
    if (!dir) return error;
    // Another volume mounted here is not entered: only the name is removed, which the system refuses
    // while the mount stands.
    if (dir->is_mount_root()) return parent.remove_folder(name);
    (void)dir->make_writable();
    Frame frame;
    frame.names = dir->list_names(frame.listing_error);
    frame.id = dir->id();
    frame.name = name;
    frame.dir = std::move(dir);
    stack.push_back(std::move(frame));
    if (stack.size() > kOpenFolders) stack[stack.size() - 1 - kOpenFolders].dir.reset();
    return 0;
}

std::filesystem::path entry_path(const std::filesystem::path& root, const std::vector<Frame>& stack,
                                 const std::filesystem::path& name) {
    std::filesystem::path path = root;
    for (size_t i = 1; i < stack.size(); ++i) path /= stack[i].name;
    return path / name;
}

// The first failure met in depth-first order when the walk cannot go on: the outer frames' failures
// came before everything in the inner ones.
int abandon(const std::vector<Frame>& stack, int error) {
    for (const Frame& frame : stack)
        if (frame.first_error != 0) return frame.first_error;
    return error;
}

}  // namespace

int force_remove(const std::filesystem::path& path) { return detail::force_remove_probed(path, {}); }

int detail::force_remove_probed(const std::filesystem::path& path, const RemovalProbe& probe) {
    std::filesystem::path root_name;
    int error = 0;
    const auto holder = RemovalDir::open_holder(path, root_name, error);
    if (!holder) return error;

    EntryKind kind = EntryKind::Other;
    if (int e = holder->entry_kind(root_name, kind)) return e;
    if (probe) probe(path);
    if (kind != EntryKind::Dir) return remove_non_folder(*holder, root_name);

    std::vector<Frame> stack;
    if (int e = enter_folder(*holder, root_name, stack)) return e;
    for (;;) {
        Frame& top = stack.back();
        if (top.next < top.names.size()) {
            const std::filesystem::path name = top.names[top.next++];
            int outcome = top.dir->entry_kind(name, kind);
            if (outcome == 0) {
                if (probe) probe(entry_path(path, stack, name));
                if (kind == EntryKind::Dir) {
                    outcome = enter_folder(*top.dir, name, stack);
                    if (outcome == 0) continue;  // `top` may be gone: the new frame is now the top
                } else {
                    outcome = remove_non_folder(*top.dir, name);
                }
            }
            if (outcome != 0) remember(top.first_error, outcome);
            continue;
        }
        if (top.listing_error != 0) remember(top.first_error, top.listing_error);

        // The folder is done: remove it from its parent, which must be open for that.
        Frame done = std::move(stack.back());
        stack.pop_back();
        if (!stack.empty() && !stack.back().dir) {
            stack.back().dir = done.dir->open_parent(stack.back().id, error);
            if (!stack.back().dir) {
                remember(done.first_error, error);
                stack.push_back(std::move(done));
                return abandon(stack, error);
            }
        }
        done.dir.reset();
        const RemovalDir& parent = stack.empty() ? *holder : *stack.back().dir;
        const int outcome = done.first_error != 0 ? done.first_error : parent.remove_folder(done.name);
        if (stack.empty()) return outcome;
        if (outcome != 0) remember(stack.back().first_error, outcome);
    }
}

}  // namespace kovalith
