// Starting the desktop program's jobs and the bodies of their worker threads.
#include "workers.h"

#include <utility>

#include "hardware/hardware_query.h"
#include "platform/folders.h"
#include "session/scan_job.h"
#include "session/session.h"
#include "util/text.h"

namespace kovalith {

// On success `status` is left untouched; only a missing folder writes the notice from
// folder_not_found.
std::optional<std::filesystem::path> checked_folder(const std::string& folder_text, std::string& status) {
    std::filesystem::path path(std::string(trim_white_space(folder_text)));
    if (std::optional<std::string> notice = folder_not_found(path)) {
        status = std::move(*notice);
        return std::nullopt;
    }
    return path;
}

// On a bad folder it returns before any state changes, so the list, phase and held job stay as
// they were.
void start_scan(App& app, const Gui& gui) {
    std::optional<std::filesystem::path> folder = checked_folder(app.folder, app.status);
    if (!folder) return;
    // The folder and gui are captured by value, so the worker keeps its own copies whatever later
    // happens to `app`.
    ScanJob job = start_scan_job([folder = *folder, gui](Sender<ScanMsg> tx, Counter files_seen) {
        scan_worker(std::move(tx), folder, gui, std::move(files_seen));
    });
    app.items.clear();
    app.status.clear();
    app.phase = ScanPhase::Done;
    app.scan_job.emplace(std::move(job));
}

void start_hardware(App& app, const Gui& gui) {
    // The folder is not checked here; each call makes a new channel and replaces the held
    // receiver.
    auto [tx, rx] = make_channel<std::vector<HwComponent>>();
    spawn_detached([tx = std::move(tx), gui]() mutable { hardware_worker(std::move(tx), std::move(gui)); });
    app.hardware_rx.emplace(std::move(rx));
}

void start_diskmap(App& app, const Gui& gui) {
    std::optional<std::filesystem::path> folder = checked_folder(app.folder, app.status);
    if (!folder) return;
    // One copy of the counter goes to the worker and one is held in the job.
    Counter counter = make_counter();
    auto [tx, rx] = make_channel<DirNode>();
    app.diskmap_folder = *folder;
    app.status.clear();  // an older notice gives way to the measurement that now runs
    spawn_detached([tx = std::move(tx), folder = *folder, counter, gui]() mutable {
        diskmap_worker(std::move(tx), std::move(folder), std::move(counter), std::move(gui));
    });
    app.diskmap_job.emplace(DiskmapJob{std::move(rx), std::move(counter)});
}

// No folder check is made: the test always runs in the temporary folder.
void start_speed_test(SpeedTestView& speed, const Gui& gui) {
    Counter progress = make_counter();
    auto [tx, rx] = make_channel<SpeedTestOutcome>();
    spawn_detached([tx = std::move(tx), progress, gui]() mutable {
        speed_test_worker(std::move(tx), std::move(progress), std::move(gui));
    });
    speed.speed_job.emplace(SpeedJob{std::move(rx), std::move(progress)});
}

// run_scan calls the repaint callback, which asks the GUI for a frame.
void scan_worker(Sender<ScanMsg> tx, std::filesystem::path folder, Gui gui, Counter files_seen) {
    run_scan(std::move(tx), folder, std::move(files_seen), [gui] { gui->request_repaint(); });
}

// The result is sent before the repaint is requested, so the frame that follows can already
// receive it.
void hardware_worker(Sender<std::vector<HwComponent>> tx, Gui gui) {
    tx.send(query_hardware());
    gui->request_repaint();
}

void diskmap_worker(Sender<DirNode> tx, std::filesystem::path folder, Counter counter, Gui gui) {
    tx.send(build_diskmap(folder, counter));
    gui->request_repaint();
}

void speed_test_worker(Sender<SpeedTestOutcome> tx, Counter progress, Gui gui) {
    // kSpeedTestTotal is 1 << 30 = 1,073,741,824 bytes.
    tx.send(speed_test(temp_folder(), kSpeedTestTotal, progress));
    gui->request_repaint();
}

}  // namespace kovalith
