// Junk-folder totals and the progress snapshot built from them and the categorised files.
#pragma once

#include "scan/records.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kovalith {

// The summed length of the files counted below one first-level entry of a junk folder.
struct JunkTotal {
    std::filesystem::path path;
    uint64_t size = 0;
    NodeId holder{};  // the folder that holds the entry, as the walk opened it
    NodeId id{};      // the entry's own identity where it is a folder, else {}
};

// Totals in the order their paths were first met; each path occurs once.
using JunkTotals = std::vector<JunkTotal>;

// A fresh list: one selected `Junk` entry per total, largest first, then copies of `items`, largest
// first. Both sorts are stable (items of equal size keep their order). Never holds `Duplicate` entries.
std::vector<FoundItem> snapshot(const JunkTotals& totals, const std::vector<FoundItem>& items);

}  // namespace kovalith
