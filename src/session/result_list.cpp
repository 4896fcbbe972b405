// The result list's operations and the bookkeeping of its totals, rows and groups.
#include "session/result_list.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "scan/selection.h"
#include "session/selection_carry.h"
#include "platform/memory.h"
#include "util/thread.h"

namespace kovalith {

namespace {

Totals sum(const std::array<Totals, 4>& per_category) {
    Totals all;
    for (const Totals& t : per_category) {
        all.count += t.count;
        all.bytes += t.bytes;
    }
    return all;
}

void add(Totals& totals, const FoundItem& item) {
    ++totals.count;
    totals.bytes += item.size;
}

void take(Totals& totals, const FoundItem& item) {
    --totals.count;
    totals.bytes -= item.size;
}

// Lists at least this long are freed on a thread of their own.
constexpr size_t kReleaseAside = 10'000;

// How long the lists stop coming before the freed pages go back to the system.
constexpr std::chrono::seconds kSettleBeforeTrim{2};

// Frees a list that is no longer shown. Freeing a long one (every path's text and components) takes
// tens of milliseconds, which a frame should not wait for; nothing else refers to its items. Its pages
// then go back to the system, so that an idle program does not keep the memory of every snapshot. That
// hand-back holds the allocator's locks while it walks the heap, which would stall the UI thread's own
// allocations while lists still arrive (a scan sends one a second), so it waits until no list has been
// freed for a while, and only the last release of a run does it.
void release(std::vector<FoundItem>&& list) {
    if (list.size() < kReleaseAside) {
        std::vector<FoundItem>().swap(list);
        return;
    }
    static std::atomic<uint64_t> releases{0};
    const uint64_t mine = ++releases;
    spawn_detached([dropped = std::make_shared<std::vector<FoundItem>>(std::move(list)), mine]() mutable {
        dropped.reset();
        std::this_thread::sleep_for(kSettleBeforeTrim);
        if (releases.load() == mine) return_free_memory();
    });
}

}  // namespace

uint64_t ResultList::next_revision() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

ResultList::ResultList(std::vector<FoundItem> items) : items_(std::move(items)) { rebuild(); }

ResultList& ResultList::operator=(std::vector<FoundItem> items) {
    items_ = std::move(items);
    rebuild();
    return *this;
}

const std::vector<size_t>& ResultList::rows(Category category) const {
    static const std::vector<size_t> none;
    return is_category(category) ? rows_[slot(category)] : none;
}

Totals ResultList::found(Category category) const {
    if (category == kAllCategories) return sum(found_);
    return is_category(category) ? found_[slot(category)] : Totals{};
}

Totals ResultList::selected(Category category) const {
    if (category == kAllCategories) return sum(selected_);
    return is_category(category) ? selected_[slot(category)] : Totals{};
}

GroupTotals ResultList::group(uint64_t group) const {
    const auto found = groups_.find(group);
    return found == groups_.end() ? GroupTotals{} : found->second;
}

void ResultList::set_selected(size_t index, bool on) {
    FoundItem& item = items_[index];
    if (item.selected == on) return;
    item.selected = on;
    if (on)
        add(selected_[slot(item.category)], item);
    else
        take(selected_[slot(item.category)], item);
}

void ResultList::select_category(Category category, bool on) {
    if (category == kAllCategories) {
        kovalith::select_category(items_, category, on);
        for (Category c : kCategories) recount_selected(c);
        return;
    }
    if (!is_category(category)) return;
    // Only the category's own rows: its share of a long list, not the whole of it.
    select_positions(items_, rows_[slot(category)], on);
    recount_selected(category);
}

void ResultList::replace_carrying_selection(std::vector<FoundItem> next) {
    carry_selection(items_, path_hashes_, next, spare_hashes_);
    items_.swap(next);
    rebuild();
    path_hashes_.swap(spare_hashes_);
    release(std::move(next));
}

CleanJob ResultList::start_clean(bool permanent, std::function<void()> notify) {
    CleanJob job = kovalith::start_clean(items_, permanent, std::move(notify));
    rebuild();
    return job;
}

void ResultList::append(std::vector<FoundItem> items) {
    if (items.empty()) return;
    items_.reserve(items_.size() + items.size());
    for (FoundItem& item : items) {
        items_.push_back(std::move(item));
        count_in(items_.size() - 1);
    }
    path_hashes_.clear();
    revision_ = next_revision();
}

void ResultList::clear() {
    release(std::move(items_));
    items_.clear();
    rebuild();
}

void ResultList::rebuild() {
    for (auto& rows : rows_) rows.clear();
    found_.fill({});
    selected_.fill({});
    groups_.clear();
    path_hashes_.clear();
    for (size_t i = 0; i < items_.size(); ++i) count_in(i);
    revision_ = next_revision();
}

void ResultList::count_in(size_t index) {
    const FoundItem& item = items_[index];
    const size_t s = slot(item.category);
    rows_[s].push_back(index);
    add(found_[s], item);
    if (item.selected) add(selected_[s], item);
    if (item.group != 0) {
        GroupTotals& group = groups_[item.group];
        if (group.count == 0) group.each = item.size;
        ++group.count;
    }
}

void ResultList::recount_selected(Category category) {
    Totals& totals = selected_[slot(category)];
    totals = {};
    for (size_t index : rows_[slot(category)])
        if (items_[index].selected) add(totals, items_[index]);
}

}  // namespace kovalith
