// The disk map's building blocks: one folder's listing turned into a node, and finishing a folder node.
#pragma once

#include "diskmap/disk_map.h"
#include "platform/dir_listing.h"

#include <utility>
#include <vector>

namespace kovalith {

// A listed folder: its node with every entry in listing order (leaves finished, folders as empty
// placeholders carrying their names) and, per subfolder to enter, its slot and name on disk.
struct FolderListing {
    DirNode node;
    std::vector<std::pair<size_t, std::filesystem::path>> subfolders;
};

// Turns a folder's entries into `listing`, adding one to `counter` per leaf: a file, a link, anything
// else that is not a folder, and a folder where another file system is mounted.
void list_folder(std::vector<DirEntry>&& entries, FolderListing& listing, const Counter& counter);

// Frees the nodes and everything below them one node at a time, so that no depth of nesting makes
// the release recurse.
void release_subtrees(std::vector<DirNode>&& nodes);

// Sorts the children largest first (stable), folds all but the 39 largest into one last node when
// there are more than 40, sums the sizes and marks the node a folder.
void finish_folder(DirNode& node);

}  // namespace kovalith
