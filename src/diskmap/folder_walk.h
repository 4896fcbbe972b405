// The disk map's building blocks: one folder's listing, finishing a folder node, and a whole subtree
// walked on the calling thread.
#pragma once

#include "diskmap/disk_map.h"
#include "platform/dir_listing.h"

#include <optional>
#include <utility>

namespace kovalith {

// A listed folder: its node with every entry in listing order (files and links as finished leaves,
// folders as empty placeholders carrying their names) and, per subfolder, its slot and name on disk.
struct FolderListing {
    DirNode node;
    std::vector<std::pair<size_t, std::filesystem::path>> subfolders;
};

// Reads the whole listing of `dir` into `listing`, adding one to `counter` per file or link.
void list_folder(DirReader& dir, FolderListing& listing, const Counter& counter);

// Frees the nodes and everything below them one node at a time, so that no depth of nesting makes
// the release recurse (a node's own destructor recurses once per level).
void release_subtrees(std::vector<DirNode>&& nodes);

// Sorts the children largest first (stable), folds all but the 39 largest into one last node when
// there are more than 40, sums the sizes and marks the node a folder.
void finish_folder(DirNode& node);

// The finished folder node named `name` for the open folder `dir` (nothing: an unreadable folder),
// walked depth first on the calling thread with an explicit stack. Subfolders are opened relative to
// their parent, so neither depth nor path length is limited.
DirNode walk_folder_tree(std::optional<DirReader> dir, std::string name, const Counter& counter);

}  // namespace kovalith
