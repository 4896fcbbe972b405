// Starting a scan job and the scan worker's body.
#include "session/scan_job.h"

#include <utility>
#include <vector>

#include "scan/walk.h"

namespace kovalith {

ScanJob start_scan_job(ScanWorker worker) {
    Counter files_seen = make_counter();
    auto [sender, receiver] = make_channel<ScanMsg>();
    spawn_detached([worker = std::move(worker), sender = std::move(sender), files_seen]() mutable {
        worker(std::move(sender), std::move(files_seen));
    });
    return ScanJob{std::move(receiver), std::move(files_seen)};
}

void run_scan(Sender<ScanMsg> sender, const std::filesystem::path& folder, Counter files_seen,
              const std::function<void()>& notify) {
    // The callback holds its own clones of the sender and of `notify` while the walk runs.
    std::vector<FoundItem> found = scan_folder(folder, std::move(files_seen), [sender, notify](ScanMsg msg) {
        sender.send(std::move(msg));
        if (notify) notify();
    });
    sender.send(ScanMsg{ScanPhase::Done, std::move(found)});
    if (notify) notify();
}

}  // namespace kovalith
