// The terminal program's background work: the folder scan and the hardware statistics.
#include <utility>
#include <vector>

#include "hardware/hardware_query.h"
#include "platform/dir_listing.h"
#include "platform/path_text.h"
#include "session/scan_job.h"
#include "telemetry/events.h"
#include "tui_app.h"

namespace kovalith {

void TuiApp::start_scan() {
    ScanJob job = start_scan_job([folder = folder](Sender<ScanMsg> sender, Counter files_seen) {
        tui_scan_worker(std::move(sender), folder, std::move(files_seen));
    });
    items.clear();
    scan_job.reset();
    scan_job = std::move(job);
    // A folder that cannot be listed gives empty tabs: the status row says why, until it can be listed.
    const std::string unreadable = "Klasör okunamadı: " + path_display(folder) + ": ";
    if (std::optional<SystemError> error = folder_listing_error(folder))
        status = unreadable + error->text();
    else if (status.starts_with(unreadable))
        status.clear();
}

void tui_scan_worker(Sender<ScanMsg> sender, std::filesystem::path folder, Counter files_seen) {
    run_scan(std::move(sender), folder, std::move(files_seen), {});
}

void TuiApp::send_hardware_specs() const {
    if (telemetry.consent_state != ConsentState::Granted) return;
    spawn_detached([copy = telemetry]() mutable { tui_hardware_worker(std::move(copy)); });
}

void tui_hardware_worker(Telemetry telemetry) {
    const std::vector<HwComponent> components = query_hardware();
    event_open(telemetry, "tui", components);
}

}  // namespace kovalith
