// Path tests: the two equalities of paths with their hashes and table functors, containment and the
// path order.
#pragma once

#include <compare>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kovalith {

// The components of a path as they are compared: separators collapsed, a trailing separator and
// "." components after the first dropped. Views into `path`, which must outlive them.
std::vector<std::string_view> path_components(const std::filesystem::path& path);

// True when `folder`'s components are a leading part of `path`'s (equal paths included). Letter case
// and bytes are significant; a trailing separator does not matter.
bool path_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// ---- Two equalities of paths, each with its hash. Letter case and bytes count in both.
//
// Exact: `same_path` is `==` on paths, component by component as the file system names them; only runs
// of separators collapse, so "a//b" is "a/b", but "a/b/" (an empty last component) and "a/./b" are not.
// For keys that are paths as the scan found them. `path_text_hash` hashes the text and is cheap for
// paths without separator runs, which is every scan path.
//
// Components: `path_equal` compares the components as a user means them: a trailing separator and "."
// after the first component do not count either. For paths a user typed or chose.

// Exact: equal as `==` on paths, with a fast answer for texts that are equal or differ without runs of
// separators.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// Exact: a hash under which `same_path` paths hash alike.
size_t path_text_hash(const std::filesystem::path& path);

// Components: true when both paths have the same components (see `path_components`).
bool path_equal(const std::filesystem::path& a, const std::filesystem::path& b);
// Components: a hash under which `path_equal` paths hash alike.
size_t path_components_hash(const std::filesystem::path& path);

// Table functors of the exact equality, for unordered containers keyed by path.
struct PathHash {
    size_t operator()(const std::filesystem::path& path) const noexcept { return path_text_hash(path); }
};
struct PathEqual {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept {
        return same_path(a, b);
    }
};

// Table functors of the components equality.
struct PathComponentsHash {
    size_t operator()(const std::filesystem::path& path) const noexcept { return path_components_hash(path); }
};
struct PathComponentsEqual {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept {
        return path_equal(a, b);
    }
};

// The path order: component by component, names by their bytes (code points for UTF-8), the first
// differing component decides; a path that is a leading part of another comes first.
std::strong_ordering path_order(const std::filesystem::path& a, const std::filesystem::path& b);

// The path order extended to lists of paths, path by path; a leading part comes first.
std::strong_ordering path_list_order(const std::vector<std::filesystem::path>& a,
                                     const std::vector<std::filesystem::path>& b);

}  // namespace kovalith
