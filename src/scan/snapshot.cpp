// The progress snapshot of a running scan.
#include "scan/snapshot.h"

#include <algorithm>

namespace kovalith {

namespace {
// Strict descending order by size; equal sizes compare as equivalent.
bool larger(const FoundItem& a, const FoundItem& b) { return a.size > b.size; }
}  // namespace

std::vector<FoundItem> snapshot(const JunkTotals& totals, const std::vector<FoundItem>& items) {
    std::vector<FoundItem> out;
    out.reserve(totals.size() + items.size());
    for (const JunkTotal& total : totals) {
        out.push_back(FoundItem{total.path, total.size, 0, true, Category::Junk, total.holder, total.id});
    }
    // The totals are sorted before the items are appended, so every total stays ahead of every
    // item. A 1 KB total still precedes a 5 GB file.
    std::stable_sort(out.begin(), out.end(), larger);
    const auto first_item = out.insert(out.end(), items.begin(), items.end());
    std::stable_sort(first_item, out.end(), larger);
    return out;
}

}  // namespace kovalith
