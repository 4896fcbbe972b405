// The disk map's walk on one thread: one listing per folder, an explicit stack of folders, sort and
// fold on the way up.
#include "diskmap/folder_walk.h"

#include "platform/path_text.h"

#include <algorithm>

namespace kovalith {

void list_folder(DirReader& dir, FolderListing& listing, const Counter& counter) {
    while (auto entry = dir.next()) {
        std::string name = path_display(entry->name);
        if (entry->info.kind == EntryKind::Dir) {
            listing.subfolders.emplace_back(listing.node.children.size(), std::move(entry->name));
            listing.node.children.push_back(DirNode{std::move(name), {}, 0, true});
        } else {
            counter->fetch_add(1, std::memory_order_relaxed);
            listing.node.children.push_back(DirNode{std::move(name), {}, entry->info.size, false});
        }
    }
}

void release_subtrees(std::vector<DirNode>&& nodes) {
    std::vector<DirNode> pending = std::move(nodes);
    while (!pending.empty()) {
        std::vector<DirNode> children = std::move(pending.back().children);
        pending.pop_back();
        for (auto& child : children) pending.push_back(std::move(child));
    }
}

void finish_folder(DirNode& node) {
    auto& children = node.children;
    if (children.size() >= 2) {
        std::stable_sort(children.begin(), children.end(),
                         [](const DirNode& a, const DirNode& b) { return a.size > b.size; });
    }
    if (children.size() > kDiskMapMaxChildren) {
        const size_t kept = kDiskMapMaxChildren - 1;
        const size_t folded = children.size() - kept;
        uint64_t folded_size = 0;
        for (size_t i = kept; i < children.size(); ++i) folded_size += children[i].size;
        const auto first_folded = children.begin() + static_cast<std::ptrdiff_t>(kept);
        std::vector<DirNode> kept_children(std::make_move_iterator(children.begin()),
                                           std::make_move_iterator(first_folded));
        release_subtrees(std::move(children));
        children = std::move(kept_children);
        children.reserve(kDiskMapMaxChildren);
        children.push_back(DirNode{std::to_string(folded) + " küçük öğe", {}, folded_size, false});
    }
    uint64_t total = 0;
    for (const auto& child : children) total += child.size;
    node.size = total;
    node.is_dir = true;
}

namespace {

// Folders are opened relative to their parent's open listing, so paths of any length work. Every
// folder at a depth that is a multiple of this keeps its listing open while it is on the stack; those
// nearer the root keep it until their last subfolder is opened; deeper ones close it as soon as they
// descend and are reopened from the nearest anchor. Open listings stay near depth / 64 + 64.
constexpr size_t kAnchorEvery = 64;

bool is_anchor(size_t depth) { return depth % kAnchorEvery == 0; }

// A folder on the walk's stack: its node while its subfolders are measured.
struct Frame : FolderListing {
    size_t next = 0;                  // the next subfolder to enter
    std::optional<DirReader> dir;     // open while subfolders may still be entered from it
    std::filesystem::path disk_name;  // the folder's own name inside its parent
    size_t slot = 0;                  // its position among the parent's children
};

// Reopens the listing of the folder at `depth` from the nearest anchor above it.
std::optional<DirReader> reopen(std::vector<Frame>& stack, size_t depth) {
    size_t anchor = depth - depth % kAnchorEvery;
    while (!stack[anchor].dir && anchor > 0) --anchor;
    if (!stack[anchor].dir) return std::nullopt;
    std::optional<DirReader> dir = stack[anchor].dir->open_child(stack[anchor + 1].disk_name);
    for (size_t d = anchor + 2; d <= depth && dir; ++d) dir = dir->open_child(stack[d].disk_name);
    return dir;
}

void push_frame(std::vector<Frame>& stack, std::optional<DirReader> dir, std::string name,
                std::filesystem::path disk_name, size_t slot, const Counter& counter) {
    Frame frame;
    frame.node.name = std::move(name);
    frame.disk_name = std::move(disk_name);
    frame.slot = slot;
    if (dir) {
        list_folder(*dir, frame, counter);
        if (!frame.subfolders.empty()) frame.dir = std::move(dir);
    }
    stack.push_back(std::move(frame));
}

}  // namespace

// A finished folder is sorted, folded and moved into its parent's slot at once, so only the folders on
// the current path are held unfinished.
DirNode walk_folder_tree(std::optional<DirReader> dir, std::string name, const Counter& counter) {
    std::vector<Frame> stack;
    push_frame(stack, std::move(dir), std::move(name), {}, 0, counter);
    for (;;) {
        const size_t depth = stack.size() - 1;
        Frame& frame = stack.back();
        if (frame.next < frame.subfolders.size()) {
            auto& [slot, disk_name] = frame.subfolders[frame.next++];
            if (!frame.dir) frame.dir = reopen(stack, depth);
            std::optional<DirReader> child;
            if (frame.dir) child = frame.dir->open_child(disk_name);
            const bool last = frame.next == frame.subfolders.size();
            if (!is_anchor(depth) && (last || depth >= kAnchorEvery)) frame.dir.reset();
            const size_t child_slot = slot;
            std::string child_name = std::move(frame.node.children[child_slot].name);
            std::filesystem::path child_disk_name = std::move(disk_name);
            push_frame(stack, std::move(child), std::move(child_name), std::move(child_disk_name), child_slot,
                       counter);
            continue;
        }
        finish_folder(frame.node);
        if (stack.size() == 1) return std::move(frame.node);
        const size_t slot = frame.slot;
        DirNode done = std::move(frame.node);
        stack.pop_back();
        stack.back().node.children[slot] = std::move(done);
    }
}

}  // namespace kovalith
