// A front end's result list together with its counts and sizes, kept up to date by every change, so that
// drawing a frame never sums the list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "clean/clean.h"
#include "scan/records.h"
#include "session/selection_carry.h"

namespace kovalith {

// A number of items and the sum of their sizes.
struct Totals {
    uint64_t count = 0;
    uint64_t bytes = 0;

    bool operator==(const Totals&) const = default;
};

// The copies of one duplicate group in a list: how many, and the size of the first of them.
struct GroupTotals {
    uint64_t count = 0;
    uint64_t each = 0;

    bool operator==(const GroupTotals&) const = default;
};

// The list of found items a front end shows, in its own order. Items are read through it and changed
// only through its operations, each of which brings the totals, the rows of each category and the
// group totals up to date at once: a selection change in constant time, the rest in one pass.
class ResultList {
public:
    ResultList() = default;
    ResultList(std::vector<FoundItem> items);  // NOLINT: a plain list reads as a result list
    ResultList& operator=(std::vector<FoundItem> items);

    const std::vector<FoundItem>& all() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const FoundItem& operator[](size_t index) const { return items_[index]; }
    const FoundItem& back() const { return items_.back(); }
    std::vector<FoundItem>::const_iterator begin() const { return items_.begin(); }
    std::vector<FoundItem>::const_iterator end() const { return items_.end(); }

    // The positions of the items of `category` (one of the four) in list order; none for a byte that is
    // no category.
    const std::vector<size_t>& rows(Category category) const;
    // All items of the category, selected or not; of every category with kAllCategories; nothing for a
    // byte that is no category.
    Totals found(Category category = kAllCategories) const;
    // The selected items of the category; of every category with kAllCategories; nothing for a byte that
    // is no category.
    Totals selected(Category category = kAllCategories) const;
    // The copies of `group` anywhere in the list (none for 0 or an unknown group).
    GroupTotals group(uint64_t group) const;
    // Changes whenever the items or their order change (not on selection changes); never 0. Two lists
    // with the same revision hold the same items in the same order (one is a copy of the other), so a
    // view built from the list can tell when to build itself again.
    uint64_t revision() const { return revision_; }

    // Sets the selected flag of the item at `index` (which must be below size()).
    void set_selected(size_t index, bool on);
    // The selection rule of the library over one category or all (kAllCategories): the first copy of
    // each duplicate group stays unselected. A byte that is no category changes nothing.
    void select_category(Category category, bool on);
    // Replaces the list with `next`, after carrying the selection over into it: an item of `next` takes
    // the flag of the current item with its path when that one has the same category.
    void replace_carrying_selection(std::vector<FoundItem> next);
    // Takes the selected items out and starts the library's deletion job on them; the unselected items
    // stay in their order.
    CleanJob start_clean(bool permanent, std::function<void()> notify);
    // Appends `items` at the end, in their order.
    void append(std::vector<FoundItem> items);
    void clear();

private:
    // The index of one of the four categories into the per-category tables; an item carries one of them.
    static size_t slot(Category category) { return static_cast<size_t>(category) & 3; }
    // True for the four categories, false for kAllCategories and every other byte.
    static bool is_category(Category category) { return static_cast<uint8_t>(category) < 4; }
    void rebuild();
    void count_in(size_t index);
    void recount_selected(Category category);

    std::vector<FoundItem> items_;
    std::array<std::vector<size_t>, 4> rows_;
    std::array<Totals, 4> found_{};
    std::array<Totals, 4> selected_{};
    std::unordered_map<uint64_t, GroupTotals> groups_;
    // The path hashes of `items_` as the last carry-over left them, for the next one; empty after any
    // other change of the items. `spare_hashes_` keeps the memory of the ones before.
    PathHashes path_hashes_;
    PathHashes spare_hashes_;
    uint64_t revision_ = next_revision();

    static uint64_t next_revision();
};

}  // namespace kovalith
