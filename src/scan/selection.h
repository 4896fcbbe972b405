// Bulk selection changes on result lists, and the selection lookup of a list by path. Carrying a
// selection over to a new list (`restore_selection`) is in session/selection_carry.h.
#pragma once

#include "scan/records.h"
#include "util/path_compare.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kovalith {

// Path to (category, selected) of the last occurrence in a list; refers to the list's own paths,
// which must outlive it.
using SelectionMap = std::unordered_map<std::reference_wrapper<const std::filesystem::path>,
                                        std::pair<Category, bool>, PathHash,
                                        std::equal_to<const std::filesystem::path>>;

// Sets `selected` = `on` on every item of `category` (every item for kAllCategories), except that the
// first item of each duplicate group in list order is always left unselected. Linear expected time.
void select_category(std::vector<FoundItem>& items, Category category, bool on);

// The same rule over the items at `positions` only (ascending, so in list order), for a caller that
// keeps the positions of a category and would not walk the whole list. Linear in `positions`.
void select_positions(std::vector<FoundItem>& items, const std::vector<size_t>& positions, bool on);

// The selection lookup of `previous`, one entry per distinct path (the last occurrence wins).
SelectionMap selection_map(const std::vector<FoundItem>& previous);

}  // namespace kovalith
