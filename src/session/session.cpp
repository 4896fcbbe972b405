// The session's clean rule and folder check, and applying the scan and deletion messages of a front
// end with their statistics events.
#include "session/session.h"

#include <utility>

#include "platform/dir_listing.h"
#include "platform/path_text.h"
#include "telemetry/events.h"

namespace kovalith {

// True only while neither a scan nor a deletion is running and at least one item is selected.
bool Session::can_clean() const { return !scan_job && !clean_job && items.selected().count > 0; }

std::optional<std::string> folder_not_found(const std::filesystem::path& folder) {
    // An empty path counts as not found without asking the file system; any existing entry that is
    // not a folder also yields the message.
    const std::optional<EntryInfo> info = folder.empty() ? std::nullopt : entry_info(folder, true);
    if (info && info->kind == EntryKind::Dir) return std::nullopt;
    return "Klasör bulunamadı: " + path_display(folder);
}

std::optional<AppliedScan> apply_scan_message(std::optional<ScanJob>& job, ResultList& items, ScanPhase& phase,
                                              const Telemetry& telemetry, std::string_view client) {
    if (!job) return std::nullopt;
    std::optional<ScanMsg> msg = job->rx.try_recv();
    if (!msg) return std::nullopt;
    // The counter and whether the list was empty are read before the replacement, so `applied`
    // describes the state the message arrived in.
    AppliedScan applied{msg->phase, job->files_seen->load(), items.empty()};
    items.replace_carrying_selection(std::move(msg->items));
    phase = msg->phase;
    if (msg->phase == ScanPhase::Done) {
        event_scan(telemetry, client, applied.files_seen, items.all());
        // Dropping the finished job is what lets `can_clean` become true again.
        job.reset();
    }
    return applied;
}

std::optional<AppliedScan> apply_scan_message(Session& session, std::string_view client) {
    return apply_scan_message(session.scan_job, session.items, session.phase, session.telemetry, client);
}

Category shown_category(const ResultList& items, Category shown) {
    // With kAllCategories the count spans every category, so a non-empty list keeps it; otherwise
    // the first category in `kCategories` that has items is chosen.
    if (items.empty() || items.found(shown).count > 0) return shown;
    for (Category c : kCategories)
        if (items.found(c).count > 0) return c;
    return shown;
}

std::optional<AppliedClean> apply_clean_outcome(std::optional<CleanJob>& job, ResultList& items,
                                                const Telemetry& telemetry, std::string_view client) {
    if (!job) return std::nullopt;
    std::optional<CleanResult> result = job->result_rx.try_recv();
    if (!result) return std::nullopt;
    // The total is copied before `job.reset()` destroys the job.
    const uint64_t total = job->total;
    job.reset();
    AppliedClean applied;
    applied.failed = result->failed.size();
    // Guarded against wrapping: a total of 10 with 3 failures gives 7 removed; more failures than
    // the total gives 0.
    applied.removed = total >= applied.failed ? total - applied.failed : 0;
    applied.freed = result->freed;
    applied.first_error = std::move(result->first_error);
    event_clean(telemetry, client, applied.removed, applied.freed);
    // Items that could not be deleted go back at the end of the list.
    items.append(std::move(result->failed));
    return applied;
}

std::optional<AppliedClean> apply_clean_outcome(Session& session, std::string_view client) {
    return apply_clean_outcome(session.clean_job, session.items, session.telemetry, client);
}

bool toggle_consent(Telemetry& telemetry) {
    // Turns consent on from any state other than Granted, and returns the new setting.
    const bool on = telemetry.consent_state != ConsentState::Granted;
    set_consent(telemetry, on);
    return on;
}

}  // namespace kovalith
