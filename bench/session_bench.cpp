// Applying a scan message to a front end's result list, and reading the totals a frame shows: the
// session's result list beside the way the front ends used to do both (a carry-over through the
// selection lookup, then sums over the whole list).
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

#include "scan/selection.h"
#include "session/result_list.h"

namespace {

using namespace kovalith;

// A home-like result list of `n` items: mostly junk, then old downloads, large files and duplicate
// groups of two or three copies; paths about 60 bytes long, as deep as the scan finds them.
std::vector<FoundItem> result_list(size_t n, uint64_t seed = 1) {
    std::mt19937_64 random(seed);
    std::vector<FoundItem> items;
    items.reserve(n);
    uint64_t group = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned kind = random() % 10;
        std::string path = "/home/kullanici/proje-" + std::to_string(i % 977) + "/alt-" + std::to_string(i % 31) +
                           "/dosya-" + std::to_string(i) + ".bin";
        FoundItem item{path, 4096 + random() % (1u << 20), 0, false, Category::Junk};
        if (kind < 6) {
            item.selected = true;
        } else if (kind < 8) {
            item.category = Category::OldDownload;
        } else if (kind < 9) {
            item.category = Category::Large;
        } else {
            item.category = Category::Duplicate;
            item.group = ++group;
            items.push_back(item);
            item.path += ".kopya";
            item.selected = true;
            ++i;
        }
        items.push_back(std::move(item));
    }
    items.resize(std::min(items.size(), n));
    return items;
}

// The next snapshot of the same scan: the same items in the scan's order with its own flags, plus a
// few new ones among them; `shuffled` puts every item at a new place instead (a worst case: the scan
// keeps its order between snapshots apart from new items and junk totals that grow).
std::vector<FoundItem> next_snapshot(const std::vector<FoundItem>& previous, bool shuffled) {
    std::vector<FoundItem> next;
    next.reserve(previous.size() + previous.size() / 100);
    for (size_t i = 0; i < previous.size(); ++i) {
        next.push_back(previous[i]);
        next.back().selected = previous[i].category == Category::Junk;
        if (i % 100 == 0) next.push_back(FoundItem{"/home/kullanici/yeni-" + std::to_string(i), 10, 0, true});
    }
    if (shuffled) std::shuffle(next.begin(), next.end(), std::mt19937_64(7));
    return next;
}

// The carry-over as the front ends used to make it: one lookup of the previous list's paths, then each
// new item looked up in it.
void restore_by_lookup(const std::vector<FoundItem>& previous, std::vector<FoundItem>& next) {
    if (previous.empty() || next.empty()) return;
    const SelectionMap map = selection_map(previous);
    for (FoundItem& item : next) {
        const auto found = map.find(std::cref(item.path));
        if (found != map.end() && found->second.first == item.category) item.selected = found->second.second;
    }
}

// The old road: the carry-over through the lookup into the message's list, the list replaced (the old one freed), then
// the shown category looked for in the whole list.
void BM_ApplyScanMessageOld(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<FoundItem> base = result_list(n);
    select_category(base, kAllCategories, true);
    const std::vector<FoundItem> next = next_snapshot(base, state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FoundItem> items = base;
        std::vector<FoundItem> msg = next;
        state.ResumeTiming();
        restore_by_lookup(items, msg);
        items = std::move(msg);
        const bool has = std::any_of(items.begin(), items.end(),
                                     [](const FoundItem& i) { return i.category == Category::Duplicate; });
        benchmark::DoNotOptimize(has);
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyScanMessageOld)
    ->ArgsProduct({{100'000, 400'000}, {0, 1}})
    ->ArgNames({"items", "shuffled"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The session's road: the selection carried over and the list replaced (the old one freed) with its
// totals, rows and groups brought up to date. One list takes snapshot after snapshot, as during a scan.
void BM_ApplyScanMessage(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<FoundItem> snapshots[2] = {result_list(n), next_snapshot(result_list(n), state.range(1) != 0)};
    ResultList items;
    items.replace_carrying_selection(snapshots[0]);
    size_t turn = 1;
    for (auto _ : state) {
        state.PauseTiming();
        items.select_category(kAllCategories, true);  // the user selected everything before it arrives
        std::vector<FoundItem> msg = snapshots[turn];
        turn ^= 1;
        state.ResumeTiming();
        items.replace_carrying_selection(std::move(msg));
        benchmark::DoNotOptimize(items.found(Category::Duplicate).count);
    }
}
BENCHMARK(BM_ApplyScanMessage)
    ->ArgsProduct({{100'000, 400'000}, {0, 1}})
    ->ArgNames({"items", "shuffled"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// What one frame read before: the four category sums of the sidebar (or the terminal's tab titles), the
// found and selected sums of the statistics cards and the footer's selected sum, each a walk of the list.
void BM_FrameSumsOld(benchmark::State& state) {
    const std::vector<FoundItem> items = result_list(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint64_t total = 0;
        for (Category c : kCategories)
            for (const FoundItem& item : items)
                if (item.category == c) total += item.size;
        for (const FoundItem& item : items) total += item.size + (item.selected ? item.size : 0);
        for (const FoundItem& item : items)
            if (item.selected) total += item.size;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FrameSumsOld)->Arg(1'000)->Arg(400'000)->ArgName("items");

// The same figures from the session's totals.
void BM_FrameTotals(benchmark::State& state) {
    const ResultList items(result_list(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        uint64_t total = 0;
        for (Category c : kCategories) total += items.found(c).bytes + items.found(c).count;
        total += items.found().bytes + items.selected().bytes + items.selected(Category::Junk).bytes;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FrameTotals)->Arg(1'000)->Arg(400'000)->ArgName("items");

// One click on a row: the selection flips and the totals follow.
void BM_SelectOne(benchmark::State& state) {
    ResultList items(result_list(static_cast<size_t>(state.range(0))));
    size_t i = 0;
    for (auto _ : state) {
        items.set_selected(i, !items[i].selected);
        i = (i + 7919) % items.size();
        benchmark::DoNotOptimize(items.selected().bytes);
    }
}
BENCHMARK(BM_SelectOne)->Arg(1'000)->Arg(400'000)->ArgName("items");

}  // namespace
