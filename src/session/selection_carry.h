// Carrying the user's selection over from a result list to the one that replaces it, by path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "scan/records.h"

namespace kovalith {

// A hash consistent with path equality (component by component, case significant): paths that differ
// only in runs of separators hash alike. Cheap for paths without such runs, which is every scan path.
size_t path_text_hash(const std::filesystem::path& path);

// Path equality component by component, as `==` on paths, with a fast answer for paths whose texts are
// equal or differ without runs of separators.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The `path_text_hash` of each item of a list, position by position.
using PathHashes = std::vector<size_t>;

// Copies into each item of `next` the selected flag of the last item of `previous` with the same path,
// when that item has the same category; every other item of `next` keeps its flag. The lookup is a hash
// set of positions in `previous` that lives only for this call and copies no path; items that stand in
// the same order in both lists are matched without it. Expected linear time; `previous` is only read.
//
// `previous_hashes` are the hashes of `previous` when known (as the last call left them in its
// `next_hashes`), else empty; on return `next_hashes` holds the hashes of `next`.
void carry_selection(const std::vector<FoundItem>& previous, const PathHashes& previous_hashes,
                     std::vector<FoundItem>& next, PathHashes& next_hashes);

// The same without hashes kept between calls.
void carry_selection(const std::vector<FoundItem>& previous, std::vector<FoundItem>& next);

}  // namespace kovalith
