// The disk map: one folder tree measured in a single pass, every folder with its total size and its
// largest entries first.
#pragma once

#include "util/thread.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kovalith {

// One node of the disk map. A folder's size is the sum of its children's sizes; children are sorted
// largest first (equal sizes in listing order), at most 40, a fold node for the rest always last.
// A tree of any depth is freed one node at a time, never by recursion.
struct DirNode {
    std::string name;               // root: the path's display text; fold node: "{} küçük öğe"
    std::vector<DirNode> children;  // empty for files, links, mount points and the fold node
    uint64_t size = 0;              // bytes: the listing's size for a leaf, else the sum
    bool is_dir = false;            // every folder, unreadable ones included; never a leaf

    DirNode() = default;
    DirNode(std::string name, std::vector<DirNode> children, uint64_t size, bool is_dir)
        : name(std::move(name)), children(std::move(children)), size(size), is_dir(is_dir) {}
    DirNode(DirNode&&) noexcept = default;
    DirNode& operator=(DirNode&&) noexcept = default;
    DirNode(const DirNode&) = default;
    DirNode& operator=(const DirNode&) = default;
    ~DirNode();
};

// A folder keeps at most this many children; beyond it the smallest are folded into one node.
inline constexpr size_t kDiskMapMaxChildren = 40;

// Measures the folder tree at `path`; the root is named by the path's display text. Links and folders
// where another file system is mounted are leaves and never entered; what cannot be read is left out (an unreadable folder has size 0 and no
// children), so it never fails. `counter` grows by one per file or link listed, folded ones included.
DirNode build_diskmap(const std::filesystem::path& path, const Counter& counter);

// The folder node for `path` named `name`, built as described for build_diskmap, listing folders on
// up to default_walk_threads() threads that end before it returns. Every folder is opened relative to
// its parent, so any depth of nesting and any length of path is walked, with a bounded number of
// descriptors and none of its entries lost when the process is short of them.
DirNode build_dir_node(const std::filesystem::path& path, std::string name, const Counter& counter);

// The same with `threads` listing threads, the calling one included (1: the calling thread only).
// The tree is the same for every count.
DirNode build_dir_node(const std::filesystem::path& path, std::string name, const Counter& counter,
                       unsigned threads);

// The number of listing threads the disk map uses: the processors this process may use, at most 8.
unsigned default_walk_threads();

}  // namespace kovalith
