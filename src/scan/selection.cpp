// Bulk selection changes and the selection lookup of result lists.
#include "scan/selection.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace kovalith {

namespace {

// Applies the selection rule to one item; `first_copy(group)` tells whether this is the first copy of
// the group met in list order, and remembers it.
template <typename FirstCopy>
void select_one(FoundItem& item, bool on, FirstCopy&& first_copy) {
    if (item.category != Category::Duplicate) {
        item.selected = on;
        return;
    }
    // The first copy of a group in list order always stays unselected.
    item.selected = first_copy(item.group) ? false : on;
}

// The first-copy test through a hash set of the groups met.
auto hashed_first_copy(std::unordered_set<uint64_t>& seen) {
    return [&seen](uint64_t group) { return seen.insert(group).second; };
}

}  // namespace

void select_category(std::vector<FoundItem>& items, Category category, bool on) {
    std::unordered_set<uint64_t> groups_seen;
    for (FoundItem& item : items)
        if (category == kAllCategories || item.category == category)
            select_one(item, on, hashed_first_copy(groups_seen));
}

void select_positions(std::vector<FoundItem>& items, const std::vector<size_t>& positions, bool on) {
    // Group numbers are counted from 1 by the scan, so they usually fit a table indexed by number, which
    // is several times faster than a hash set on a long list; other numbers take the set.
    uint64_t largest = 0;
    for (size_t position : positions) largest = std::max(largest, items[position].group);
    if (largest > 2 * positions.size() + 64) {
        std::unordered_set<uint64_t> groups_seen;
        for (size_t position : positions) select_one(items[position], on, hashed_first_copy(groups_seen));
        return;
    }
    std::vector<bool> seen(largest + 1, false);
    const auto first_copy = [&seen](uint64_t group) {
        if (seen[group]) return false;
        seen[group] = true;
        return true;
    };
    for (size_t position : positions) select_one(items[position], on, first_copy);
}

SelectionMap selection_map(const std::vector<FoundItem>& previous) {
    SelectionMap map;
    map.reserve(previous.size());
    for (const FoundItem& item : previous) {
        map.insert_or_assign(std::cref(item.path), std::pair{item.category, item.selected});
    }
    return map;
}

}  // namespace kovalith
