// The scan: walks the chosen folder and Downloads, sorts files into categories, then finds duplicates.
#pragma once

#include "scan/locations.h"
#include "scan/records.h"
#include "util/thread.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kovalith {

using ScanCallback = std::function<void(ScanMsg)>;

// 90 days, the age above which a file in Downloads is an old download.
inline constexpr uint64_t kOldDownloadAgeNs = 7'776'000ULL * 1'000'000'000ULL;
// 500 MiB, the length from which a file is large.
inline constexpr uint64_t kLargeFileSize = 524'288'000;
// 32 KiB, the length from which a file may have a duplicate.
inline constexpr uint64_t kMinDuplicateSize = 32'768;

// The category of a single file outside the junk folders, first rule that holds: junk name, old
// download (age strictly above 90 days and inside Downloads), large (at least 500 MiB); nothing
// otherwise. `age_ns` is the scan time minus the last-write time, 0 for a time in the future.
std::optional<Category> file_category(const std::filesystem::path& path, uint64_t size, uint64_t age_ns,
                                      bool in_downloads);

// Roots that remain when every root lying inside another root is dropped, and of equal roots only
// the first is kept; the order is kept. A root that lies inside another only through a link on the way
// (a Downloads folder that is a link) stays: the walk of the other does not follow that link.
std::vector<std::filesystem::path> distinct_roots(const std::vector<std::filesystem::path>& roots);

// Scans `folder` and the Downloads folder with the system's default locations; see `scan_paths`.
// The callback is released before this returns.
std::vector<FoundItem> scan_folder(const std::filesystem::path& folder, Counter files_seen,
                                   ScanCallback on_message);

// Walks the distinct roots in order, each taken in its absolute form without "." and ".." steps, as are
// the folders of `locations`, so that they compare rightly (pre-order, listing order, links below a root not followed,
// "node_modules" and ".git" never entered, unreadable entries skipped), adds one to `files_seen` per
// examined regular file, sends a `Listing` snapshot at most once a second while walking (less often
// when snapshots take long to build: at least four times as long as the last one took) and exactly
// one `Comparing` snapshot after the walk, then finds the duplicates and returns the final list.
// Runs on the calling thread (hashing uses a pool joined before return); never fails.
std::vector<FoundItem> scan_paths(const std::vector<std::filesystem::path>& roots, const ScanConfig& locations,
                                  Counter files_seen, ScanCallback on_message);

namespace detail {

// The clock the walk reads to decide when a `Listing` snapshot is due.
using ScanClock = std::function<std::chrono::steady_clock::time_point()>;

// scan_paths with its clock handed in, so tests can make a walk last as long as they need.
std::vector<FoundItem> scan_paths_clocked(const std::vector<std::filesystem::path>& roots, const ScanConfig& locations,
                                          Counter files_seen, ScanCallback on_message, const ScanClock& clock);

}  // namespace detail

}  // namespace kovalith
