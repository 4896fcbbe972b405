// Carrying the user's selection over from a result list to the one that replaces it, by path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "scan/records.h"

namespace kovalith {

// The `path_text_hash` (util/path_compare.h: equal as `==` on paths) of each item of a list, position by
// position.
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

// The library's selection carry-over: `carry_selection` without hashes kept between calls. Copies the
// previous selected flag into each item of `next` whose path was in `previous` with the same category
// (of a path that occurs more than once, its last occurrence); every other item keeps the flag the scan
// gave it. Expected linear time; `previous` is only read.
void restore_selection(const std::vector<FoundItem>& previous, std::vector<FoundItem>& next);

}  // namespace kovalith
