// The terminal program's background work: the folder scan and the hardware statistics.
#include <utility>
#include <vector>

#include "hardware/hardware_query.h"
#include "scan/locations.h"
#include "scan/walk.h"
#include "telemetry/events.h"
#include "tui_app.h"

namespace kovalith {

void TuiApp::start_scan() {
    Counter files_seen = make_counter();
    auto [sender, receiver] = make_channel<ScanMsg>();
    spawn_detached([sender = std::move(sender), folder = folder, files_seen]() mutable {
        tui_scan_worker(std::move(sender), std::move(folder), std::move(files_seen));
    });
    items.clear();
    scan_job.reset();
    scan_job = ScanJob{std::move(receiver), std::move(files_seen)};
}

void tui_scan_worker(Sender<ScanMsg> sender, std::filesystem::path folder, Counter files_seen) {
    const ScanConfig locations = default_locations();
    std::vector<std::filesystem::path> roots{folder};
    if (locations.downloads) roots.push_back(*locations.downloads);
    std::vector<FoundItem> found = scan_paths(roots, locations, std::move(files_seen),
                                              [&sender](ScanMsg msg) { sender.send(std::move(msg)); });
    sender.send(ScanMsg{ScanPhase::Done, std::move(found)});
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
