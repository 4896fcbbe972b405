// The desktop program's worker threads: how a scan, a disk map and a speed test are started, and the
// bodies of the workers. Every worker runs on a detached thread of its own, gets its inputs by value, sends
// its results on its own channel and asks for an immediate repaint after every send.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "scan/records.h"
#include "diskmap/disk_map.h"
#include "gui_context.h"
#include "hardware/hw_component.h"
#include "speedtest/speed_test.h"
#include "util/channel.h"
#include "util/thread.h"

namespace kovalith {

// The bytes a speed test writes and reads back: 1 GiB.
inline constexpr uint64_t kSpeedTestTotal = 1ull << 30;

// The folder text trimmed, as a path, when it names an existing folder (a link to one counts); otherwise
// nothing, and `status` gets "Klasör bulunamadı: " with the trimmed path's display text.
std::optional<std::filesystem::path> checked_folder(const std::string& folder_text, std::string& status);

// Starts a scan of `app.folder`: checks the trimmed folder, starts the scan worker, empties the list and the
// status, sets the phase to Done and holds the job in `scan_job`, replacing a held one. A folder text that
// names no folder only sets `status`; the list and any running scan stay.
void start_scan(App& app, const Gui& gui);

// Starts the hardware worker and holds its receiver in `hardware_rx`.
void start_hardware(App& app, const Gui& gui);

// Starts a disk map of `app.folder` and holds it in `diskmap_job`, replacing a held one; the map shown
// stays until the new one arrives. A folder text that names no folder only sets `status`.
void start_diskmap(App& app, const Gui& gui);

// Starts a disk speed test in the temporary folder and holds it in `speed_job`, replacing a held one.
void start_speed_test(SpeedTestView& speed, const Gui& gui);

// The scan worker: scans `folder`, sending each snapshot the walk reports and then the final list as
// phase Done.
void scan_worker(Sender<ScanMsg> tx, std::filesystem::path folder, Gui gui, Counter files_seen);

// The hardware worker: gathers the inventory and sends it.
void hardware_worker(Sender<std::vector<HwComponent>> tx, Gui gui);

// The disk-map worker: builds the map of `folder` and sends its root.
void diskmap_worker(Sender<DirNode> tx, std::filesystem::path folder, Counter counter, Gui gui);

// The speed-test worker: runs the test over 1 GiB in the temporary folder and sends the outcome, success
// or error, unchanged.
void speed_test_worker(Sender<SpeedTestOutcome> tx, Counter progress, Gui gui);

}  // namespace kovalith
