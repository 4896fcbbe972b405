// Bulk selection changes and selection carry-over for result lists.
#include "scan/selection.h"

#include <cstdint>
#include <unordered_set>

namespace kovalith {

namespace {

// Applies the selection rule to one item; `groups_seen` holds the groups whose first copy has passed.
void select_one(FoundItem& item, bool on, std::unordered_set<uint64_t>& groups_seen) {
    if (item.category != Category::Duplicate) {
        item.selected = on;
        return;
    }
    // The first copy of a group in list order always stays unselected.
    item.selected = groups_seen.insert(item.group).second ? false : on;
}

}  // namespace

void select_category(std::vector<FoundItem>& items, Category category, bool on) {
    std::unordered_set<uint64_t> groups_seen;
    for (FoundItem& item : items)
        if (category == kAllCategories || item.category == category) select_one(item, on, groups_seen);
}

void select_positions(std::vector<FoundItem>& items, const std::vector<size_t>& positions, bool on) {
    std::unordered_set<uint64_t> groups_seen;
    for (size_t position : positions) select_one(items[position], on, groups_seen);
}

SelectionMap selection_map(const std::vector<FoundItem>& previous) {
    SelectionMap map;
    map.reserve(previous.size());
    for (const FoundItem& item : previous) {
        map.insert_or_assign(std::cref(item.path), std::pair{item.category, item.selected});
    }
    return map;
}

void restore_selection(const std::vector<FoundItem>& previous, std::vector<FoundItem>& next) {
    if (previous.empty() || next.empty()) return;
    const SelectionMap map = selection_map(previous);
    for (FoundItem& item : next) {
        const auto found = map.find(std::cref(item.path));
        if (found != map.end() && found->second.first == item.category) item.selected = found->second.second;
    }
}

}  // namespace kovalith
