// Selection carry-over through an open-addressing hash set of positions in the previous list.
#include "session/selection_carry.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "scan/selection.h"
#include "util/path_compare.h"

namespace kovalith {

namespace {

// Positions of a list's items, found by path. A slot holds position + 1 (0 = empty) and the upper half
// of the path's hash, so that most probes that miss are decided without reading the list.
class PositionSet {
public:
    // The slots' memory is kept per thread from call to call: a fresh table of a long list would cost a
    // page fault for every few hundred slots.
    explicit PositionSet(const std::vector<FoundItem>& list)
        : list_(list), mask_(std::bit_ceil(std::max<size_t>(16, list.size() * 2)) - 1), slots_(scratch()) {
        slots_.assign(mask_ + 1, Slot{});
    }

    // Adds position `at`, whose path hashes to `hash`, unless an item with an equal path is in the set
    // already; false then.
    bool insert_if_absent(size_t at, size_t hash) {
        const auto tag = static_cast<uint32_t>(hash >> 32);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.position_plus_one == 0) {
                slot = Slot{static_cast<uint32_t>(at + 1), tag};
                return true;
            }
            if (slot.tag == tag && same_path(list_[slot.position_plus_one - 1].path, list_[at].path)) return false;
        }
    }

    // The position of the item whose path equals `path`, which hashes to `hash`.
    std::optional<size_t> find(const std::filesystem::path& path, size_t hash) const {
        const auto tag = static_cast<uint32_t>(hash >> 32);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.position_plus_one == 0) return std::nullopt;
            if (slot.tag == tag && same_path(list_[slot.position_plus_one - 1].path, path))
                return slot.position_plus_one - 1;
        }
    }

private:
    struct Slot {
        uint32_t position_plus_one = 0;
        uint32_t tag = 0;
    };
    static std::vector<Slot>& scratch() {
        thread_local std::vector<Slot> slots;
        return slots;
    }
    const std::vector<FoundItem>& list_;
    size_t mask_;
    std::vector<Slot>& slots_;
};

PathHashes hashes_of(const std::vector<FoundItem>& list) {
    PathHashes hashes;
    hashes.reserve(list.size());
    for (const FoundItem& item : list) hashes.push_back(path_text_hash(item.path));
    return hashes;
}

}  // namespace

void carry_selection(const std::vector<FoundItem>& previous, const PathHashes& previous_hashes,
                     std::vector<FoundItem>& next, PathHashes& next_hashes) {
    if (previous.empty() || next.empty()) {  // nothing to look up
        next_hashes = hashes_of(next);
        return;
    }
    if (previous.size() >= std::numeric_limits<uint32_t>::max()) {
        // Positions too many for 32 bits: the selection lookup of the previous list, keyed by its own paths.
        const SelectionMap map = selection_map(previous);
        for (FoundItem& item : next) {
            const auto found = map.find(std::cref(item.path));
            if (found != map.end() && found->second.first == item.category) item.selected = found->second.second;
        }
        next_hashes = hashes_of(next);
        return;
    }
    PathHashes computed;
    if (previous_hashes.size() != previous.size()) computed = hashes_of(previous);
    const PathHashes& before = computed.empty() ? previous_hashes : computed;

    // Backwards, so that of several items with one path the last is the one kept.
    PositionSet set(previous);
    bool repeats = false;
    for (size_t at = previous.size(); at-- > 0;) repeats |= !set.insert_if_absent(at, before[at]);

    // Snapshots of one scan mostly keep their order: the item after the last one matched is tried first
    // (while no path repeats, an equal text is that path's only item).
    next_hashes.resize(next.size());
    size_t expected = 0;
    for (size_t i = 0; i < next.size(); ++i) {
        FoundItem& item = next[i];
        std::optional<size_t> at;
        if (!repeats && expected < previous.size() && previous[expected].path.native() == item.path.native()) {
            at = expected;
            next_hashes[i] = before[expected];
        } else {
            next_hashes[i] = path_text_hash(item.path);
            at = set.find(item.path, next_hashes[i]);
        }
        if (!at) continue;
        expected = *at + 1;
        if (previous[*at].category == item.category) item.selected = previous[*at].selected;
    }
}

void restore_selection(const std::vector<FoundItem>& previous, std::vector<FoundItem>& next) {
    PathHashes next_hashes;
    carry_selection(previous, {}, next, next_hashes);
}

}  // namespace kovalith
