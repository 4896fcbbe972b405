// A running scan as a front end holds it, how one is started, and the body of its worker thread.
#pragma once

#include <filesystem>
#include <functional>

#include "scan/records.h"
#include "util/channel.h"
#include "util/thread.h"

namespace kovalith {

// A running scan: its messages and the files it has seen so far.
struct ScanJob {
    Receiver<ScanMsg> rx;
    Counter files_seen;
};

// The body of a scan worker thread, given the sending end and a second reference to the counter.
using ScanWorker = std::function<void(Sender<ScanMsg>, Counter)>;

// Makes a new channel and a counter at 0, runs `worker` with the sending end and the counter on a new
// detached thread and returns the receiving end with the counter. A thread that cannot be started ends
// the program with "failed to spawn thread".
ScanJob start_scan_job(ScanWorker worker);

// Scans `folder` and the Downloads folder with the library's `scan_folder` on the calling thread: sends
// every snapshot the walk reports, then the final list as phase Done, and calls `notify` (when given)
// after each send. A send that fails because the receiver is gone is ignored.
void run_scan(Sender<ScanMsg> sender, const std::filesystem::path& folder, Counter files_seen,
              const std::function<void()>& notify);

}  // namespace kovalith
