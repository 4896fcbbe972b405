// The disk map's folder nodes: a listing turned into a node, the sort and fold, and freeing without
// recursion.
#include "diskmap/folder_walk.h"

#include "platform/path_text.h"

#include <algorithm>

namespace kovalith {

void list_folder(std::vector<DirEntry>&& entries, FolderListing& listing, const Counter& counter) {
    listing.node.children.reserve(entries.size());
    for (DirEntry& entry : entries) {
        std::string name = path_display(entry.name);
        // A folder where another file system is mounted falls to the leaf branch, so it is counted
        // and never entered.
        if (entry.info.kind == EntryKind::Dir && !entry.info.mount_root) {
            // The slot is the index the placeholder is about to take, so the finished subfolder
            // can later be stored into that exact position.
            listing.subfolders.emplace_back(listing.node.children.size(), std::move(entry.name));
            listing.node.children.push_back(DirNode{std::move(name), {}, 0, true});
        } else {
            counter->fetch_add(1, std::memory_order_relaxed);
            listing.node.children.push_back(DirNode{std::move(name), {}, entry.info.size, false});
        }
    }
}

DirNode::~DirNode() {
    // Handing the children to release_subtrees keeps destruction of a deep tree from recursing
    // through nested destructors.
    if (!children.empty()) release_subtrees(std::move(children));
}

void release_subtrees(std::vector<DirNode>&& nodes) {
    std::vector<DirNode> pending = std::move(nodes);
    while (!pending.empty()) {
        // Taking the children out before the node is popped leaves that node childless, so its
        // destructor does nothing deep and the loop replaces any recursion.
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
        // One place is saved for the fold node: with 50 children, 39 stay, 11 are folded into "11
        // küçük öğe" and the node ends with 40.
        const size_t kept = kDiskMapMaxChildren - 1;
        const size_t folded = children.size() - kept;
        uint64_t folded_size = 0;
        for (size_t i = kept; i < children.size(); ++i) folded_size += children[i].size;
        const auto first_folded = children.begin() + static_cast<std::ptrdiff_t>(kept);
        std::vector<DirNode> kept_children(std::make_move_iterator(children.begin()),
                                           std::make_move_iterator(first_folded));
        // The folded tail, and the moved-from heads, are freed without recursion before the kept
        // ones replace them.
        release_subtrees(std::move(children));
        children = std::move(kept_children);
        children.reserve(kDiskMapMaxChildren);
        children.push_back(DirNode{std::to_string(folded) + " küçük öğe", {}, folded_size, false});
    }
    // The folder's size includes the fold node's size, so it equals the sum over all listed
    // entries.
    uint64_t total = 0;
    for (const auto& child : children) total += child.size;
    node.size = total;
    node.is_dir = true;
}

}  // namespace kovalith
