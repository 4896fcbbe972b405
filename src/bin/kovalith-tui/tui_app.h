// The terminal program's state record, its dialogs, its event loop and its background work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clean/clean.h"
#include "scan/records.h"
#include "session/result_list.h"
#include "session/scan_job.h"
#include "session/session.h"
#include "telemetry/telemetry.h"
#include "terminal.h"
#include "util/channel.h"
#include "util/thread.h"

namespace kovalith {

enum class TuiDialog : uint8_t { Closed = 0, Consent = 1, ConfirmClean = 2, ConfirmPermanent = 3 };

// Everything the terminal program shows and changes: the session it shares with the desktop program
// (jobs, result list, phase, statistics settings) and its own cursor, tab and dialog. It lives on the UI
// thread only.
struct TuiApp : Session {
    std::optional<size_t> cursor;     // row of the list cursor among the current category's rows
    size_t list_offset = 0;           // first visible row; kept by the list drawing
    std::filesystem::path folder;     // the folder to scan, fixed for the run
    std::string status;
    unsigned tab = 0;  // 0 to 3, the number of the current category
    TuiDialog dialog = TuiDialog::Closed;

    // The initial state: the consent question is open when no answer is stored.
    TuiApp(std::filesystem::path folder, Telemetry telemetry);

    // The event loop: each turn applies the scan messages, then the outcome of the deletion, draws the
    // screen when something may have changed (a key, a running job, a resized console) and waits at
    // most 100 ms for a key. A dialog counts only keys pressed after it is on screen: when one opens,
    // the keys already waiting are discarded, and keys read within 250 ms of the first frame that shows
    // it are ignored. The keys waiting when a scan ends are discarded too, as they were pressed on the
    // screen of the running scan. Returns success when the user quits, else the first failure of
    // drawing or of reading input.
    IoStatus run(Terminal& terminal);

    // Applies every waiting scan message in order; the Done message ends the scan job. The first
    // message after an empty list, or one that brings rows to the shown category while it has no
    // cursor, puts the cursor on row 0.
    void apply_scan_messages();

    // Applies the deletion's outcome when it has arrived: status text, statistics, failed items back
    // (with the cursor on row 0 when they fill the shown category, which had none).
    void apply_clean_outcome();

    // Handles one key press; true when the loop is to end.
    bool handle_key(const Key& key);

    // Cursor one row down or up; the list drawing brings the row back into range.
    void next();
    void previous();

    // The index into `items` of row `row` of the current category, or nothing past its last row.
    std::optional<size_t> selected_record(size_t row) const;

    Category current_category() const { return static_cast<Category>(tab); }

    // Starts a scan of `folder` on a worker thread; the list is emptied at once.
    void start_scan();

    // Starts the hardware-statistics worker when the consent is granted; otherwise does nothing.
    void send_hardware_specs() const;

private:
    // Drawing an empty category drops the cursor; rows that came since get it on their first.
    void mark_first_row_if_unmarked();
    void handle_dialog_key(const Key& key);
    void toggle_consent();
    void request_clean(TuiDialog dialog_to_open);
};

// The scan thread's body: scans `folder` and the Downloads folder, sends every progress snapshot and
// then the final list as the Done message. Failed sends are ignored.
void tui_scan_worker(Sender<ScanMsg> sender, std::filesystem::path folder, Counter files_seen);

// The hardware thread's body: gathers the hardware list and sends the "open" statistics event.
void tui_hardware_worker(Telemetry telemetry);

}  // namespace kovalith
