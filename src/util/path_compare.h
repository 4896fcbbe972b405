// Component-wise path tests: containment, equality, hashing and the path order.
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

// True when both paths have the same components.
bool path_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// A hash of the components, so that paths that are `path_equal` hash alike.
size_t path_components_hash(const std::filesystem::path& path);

// The path order: component by component, names by their bytes (code points for UTF-8), the first
// differing component decides; a path that is a leading part of another comes first.
std::strong_ordering path_order(const std::filesystem::path& a, const std::filesystem::path& b);

// The path order extended to lists of paths, path by path; a leading part comes first.
std::strong_ordering path_list_order(const std::vector<std::filesystem::path>& a,
                                     const std::vector<std::filesystem::path>& b);

}  // namespace kovalith
