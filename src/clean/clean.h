// The deletion job: removes the selected items of a result list on a worker thread of its own.
#pragma once

#include "scan/records.h"
#include "util/channel.h"
#include "util/thread.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kovalith {

// The single outcome of a deletion job.
struct CleanResult {
    std::vector<FoundItem> failed;          // items not removed, in processing order, exactly as handed over
    std::optional<std::string> first_error; // "{path}: {error}" of the first failed item; absent when none failed
    uint64_t freed = 0;                     // sum of the recorded sizes of the removed items
};

// A running deletion, held by the frontend until its one CleanResult has arrived.
struct CleanJob {
    Receiver<CleanResult> result_rx;  // exactly one message ever arrives; read it without blocking
    Counter progress;                 // items finished with (removed or failed), rising from 0 to `total`
    uint64_t total = 0;               // items handed to the worker
};

// Takes the selected items out of `items` (the unselected ones stay, in their order) and removes them on a
// new detached thread: `Junk` items for good, others to the recycle bin, or all for good when `permanent`.
// `notify` runs once on that thread after the outcome was sent. A thread that cannot start ends the program
// with "failed to spawn thread".
CleanJob start_clean(std::vector<FoundItem>& items, bool permanent, std::function<void()> notify);

// The worker's body: removes the items, adding 1 to `progress` after each; then sends one CleanResult (a
// receiver that is gone loses it silently) and calls `notify` once, whether or not the send succeeded. A
// failure never stops the job: every item is tried once. Each item is reached where the scan found it:
// the folder that holds it is opened along its path and accepted only when it is the folder the scan
// recorded (`holder`), else the item fails with the not-found error; a folder entry likewise must be
// the folder recorded (`id`). An item that no scan made (`holder` is {}) is reached along its path as
// it stands. Items of one folder are removed through one opening of it, so they may be handled out of
// list order; `failed` and `first_error` still follow the list order.
void clean_items(std::vector<FoundItem> items, bool permanent, Counter progress, Sender<CleanResult> sender,
                 std::function<void()> notify);

namespace detail {

// Called with an item once the folder that holds it has been reached and accepted, right before the item
// is removed or moved to the recycle bin from that folder.
using CleanProbe = std::function<void(const FoundItem& item)>;

// clean_items with a probe, so tests can change the tree between the check and the removal.
void clean_items_probed(std::vector<FoundItem> items, bool permanent, Counter progress, Sender<CleanResult> sender,
                        std::function<void()> notify, const CleanProbe& probe);

}  // namespace detail

}  // namespace kovalith
