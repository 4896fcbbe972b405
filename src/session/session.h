// What both front ends hold and do alike: the session state (jobs, result list, phase, statistics
// settings) with its clean rule and start-folder check, applying scan snapshots and the clean outcome to
// the result list, the statistics events that go with them, and the consent toggle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "clean/clean.h"
#include "scan/records.h"
#include "session/result_list.h"
#include "session/scan_job.h"
#include "telemetry/telemetry.h"

namespace kovalith {

// The state both programs keep of their work, on their UI thread: each program's state record embeds
// it (as its base, so the fields read as the program's own) and adds only what it draws.
struct Session {
    std::optional<ScanJob> scan_job;    // absent = no scan running
    std::optional<CleanJob> clean_job;  // absent = no deletion running
    ResultList items;                   // the current result list, in the scan's order
    ScanPhase phase = ScanPhase::Done;  // phase of the last applied scan message
    Telemetry telemetry;                // the statistics settings

    // Whether a clean may start now: no scan and no deletion runs and at least one item is selected.
    bool can_clean() const;
};

// The start-folder check of both programs: nothing when `folder` names an existing folder (a link to
// one counts), else the notice "Klasör bulunamadı: " with the path's display text (lossy for names
// that are not UTF-8). The empty path names no folder. The path is used as given, not trimmed.
std::optional<std::string> folder_not_found(const std::filesystem::path& folder);

// One applied scan message, for the front end's own follow-ups.
struct AppliedScan {
    ScanPhase phase = ScanPhase::Listing;
    uint64_t files_seen = 0;      // the job's counter, read before anything else was applied
    bool replaced_empty = false;  // the list the message replaced held no items
};

// Applies the oldest waiting message of `job`: carries the selection over into the message's list (by
// path, within the same category), makes it the list, sets `phase`; a Done message also sends the "scan"
// event for `client` with the counter's value and the new list, and ends the job (receiver and counter
// dropped). Nothing when no job is held or no message waits; never blocks. Call it until it gives
// nothing to drain the channel.
std::optional<AppliedScan> apply_scan_message(std::optional<ScanJob>& job, ResultList& items, ScanPhase& phase,
                                              const Telemetry& telemetry, std::string_view client);

// `apply_scan_message` on the session's own job, list and phase.
std::optional<AppliedScan> apply_scan_message(Session& session, std::string_view client);

// The category to show after a list change: `shown` when it has items or the list is empty, otherwise
// the first of Duplicate, Junk, OldDownload, Large that has items.
Category shown_category(const ResultList& items, Category shown);

// The outcome of a deletion as it was applied.
struct AppliedClean {
    uint64_t removed = 0;  // the items handed over minus those that failed
    uint64_t freed = 0;
    uint64_t failed = 0;
    std::optional<std::string> first_error;
};

// When the deletion's one outcome has arrived: ends the job, sends the "clean" event for `client` with
// the removed count and the bytes freed, and appends the failed items, unchanged and in their order, at
// the end of the list. Nothing while the job runs or when none is held; never blocks.
std::optional<AppliedClean> apply_clean_outcome(std::optional<CleanJob>& job, ResultList& items,
                                                const Telemetry& telemetry, std::string_view client);

// `apply_clean_outcome` on the session's own job and list.
std::optional<AppliedClean> apply_clean_outcome(Session& session, std::string_view client);

// Turns the statistics off when they are on, else on (also when never answered), and stores the answer.
// True when they are on afterwards.
bool toggle_consent(Telemetry& telemetry);

}  // namespace kovalith
