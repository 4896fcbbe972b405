// The terminal program's state record: scan messages, deletion outcome, the event loop and the key table.
#include "tui_app.h"

#include <chrono>
#include <limits>
#include <utility>

#include "session/session.h"
#include "screen.h"
#include "telemetry/events.h"
#include "util/size_text.h"

namespace kovalith {

namespace {

constexpr size_t kPageRows = 20;
constexpr int kInputWaitMs = 100;
// How long a dialog ignores keys after it is first shown: no one reads a question faster.
constexpr std::chrono::milliseconds kDialogBlindTime{250};
constexpr const char* kClient = "tui";

size_t saturating_add(size_t a, size_t b) {
    return a > std::numeric_limits<size_t>::max() - b ? std::numeric_limits<size_t>::max() : a + b;
}

bool is_char(const Key& key, std::u32string_view chars) {
    return key.code == KeyCode::Char && chars.find(key.ch) != std::u32string_view::npos;
}

}  // namespace

// telemetry is not among TuiApp's own fields, so it comes from the Session base and has to be
// assigned in the body; a base member cannot appear in a derived class's initializer list.
TuiApp::TuiApp(std::filesystem::path folder_, Telemetry telemetry_)
    : folder(std::move(folder_)) {
    telemetry = std::move(telemetry_);
    // Any stored answer, granted or refused, starts on the main screen; only a missing answer
    // opens the question.
    dialog = telemetry.consent_state == ConsentState::NotAsked ? TuiDialog::Consent : TuiDialog::Closed;
}

IoStatus TuiApp::run(Terminal& terminal) {
    bool key_handled = true;  // the first frame is due as after a key
    // The dialog as the last frame showed it, and when a frame first showed it: a dialog counts only
    // keys pressed once it could be read.
    TuiDialog shown_dialog = TuiDialog::Closed;
    // Empty until a frame has shown the current dialog. It is reset whenever the dialog changes,
    // so each newly opened dialog gets its own blind time.
    std::optional<std::chrono::steady_clock::time_point> dialog_shown_at;
    for (;;) {
        // Messages only come from a running job, and its progress shows in the title: while one runs,
        // every turn draws.
        const bool job_running = scan_job || clean_job;
        // Taken before the messages are applied, so a Done message applied in this turn shows up
        // as scan_ended.
        const bool scanning = scan_job.has_value();
        apply_scan_messages();
        apply_clean_outcome();
        // Keys waiting now were pressed on the screen of the running scan, or before the dialog that
        // has just opened could be seen: none of them may act on what is there now.
        const bool scan_ended = scanning && !scan_job;
        const bool dialog_opened = dialog != TuiDialog::Closed && dialog != shown_dialog;
        if (scan_ended || dialog_opened) terminal.discard_input();
        // This also runs when a dialog closes or is replaced. A Consent dialog reopened by an
        // unanswered key keeps its clock, because the dialog value did not change between turns.
        if (dialog != shown_dialog) dialog_shown_at.reset();
        shown_dialog = dialog;
        if (key_handled || job_running || terminal.stale()) {
            const Rect area = terminal.area();
            CellBuffer frame(area.width, area.height);
            draw(*this, frame);
            if (IoStatus drawn = terminal.draw(frame); !drawn.ok()) return drawn;
            // The blind time counts from when the first frame showing the dialog was written, not
            // from when the dialog was set.
            if (dialog != TuiDialog::Closed && !dialog_shown_at) dialog_shown_at = terminal.now();
        }
        std::optional<Key> key;
        if (IoStatus read = terminal.read_key(kInputWaitMs, key); !read.ok()) return read;
        if (key && dialog != TuiDialog::Closed &&
            (!dialog_shown_at || terminal.now() - *dialog_shown_at < kDialogBlindTime))
            key.reset();  // pressed before the dialog could be read
        // A key dropped during the blind time leaves this false, so it causes no redraw.
        key_handled = key.has_value();
        if (key && handle_key(*key)) return IoStatus::success();
    }
}

void TuiApp::apply_scan_messages() {
    // Applying stops at the first empty result, which means no message is waiting.
    while (std::optional<AppliedScan> applied = apply_scan_message(*this, kClient))
        if (applied->replaced_empty) cursor = 0;
    mark_first_row_if_unmarked();
}

void TuiApp::apply_clean_outcome() {
    // The qualified name reaches the session's free function. Inside this member, an unqualified
    // call would find the member itself.
    const std::optional<AppliedClean> clean = kovalith::apply_clean_outcome(*this, kClient);
    if (!clean) return;
    mark_first_row_if_unmarked();
    status = std::to_string(clean->removed) + " öğe temizlendi (" + format_size(clean->freed) + ")";
    // The count of failed items and the first error text are added only when an error text came
    // back.
    if (clean->first_error)
        status += ", " + std::to_string(clean->failed) + " tamamen silinemedi: " + *clean->first_error;
}

bool TuiApp::handle_key(const Key& key) {
    // While a dialog is open, every key goes to it, so no key can end the loop then.
    if (dialog != TuiDialog::Closed) {
        handle_dialog_key(key);
        return false;
    }
    const bool deleting = clean_job.has_value();
    switch (key.code) {
        case KeyCode::Left:
        case KeyCode::BackTab:
            // Adding 3 modulo 4 steps back one tab without unsigned underflow: tab 0 becomes 3.
            // The cursor goes to row 0 even on an empty tab; drawing then drops it.
            tab = (tab + 3) % 4;
            cursor = 0;
            return false;
        case KeyCode::Right:
        case KeyCode::Tab:
            tab = (tab + 1) % 4;
            cursor = 0;
            return false;
        case KeyCode::Up: previous(); return false;
        case KeyCode::Down: next(); return false;
        case KeyCode::PageUp:
            // With no cursor it becomes 0. Row 7 becomes 0, and row 45 becomes 25.
            cursor = cursor ? (*cursor > kPageRows ? *cursor - kPageRows : 0) : 0;
            return false;
        case KeyCode::PageDown:
            // With no cursor it becomes 20. A row past the end is clamped to the last row when the
            // list is drawn.
            cursor = cursor ? saturating_add(*cursor, kPageRows) : kPageRows;
            return false;
        case KeyCode::Esc:
            if (deleting) {
                status = "Silme sürüyor, lütfen bekleyin…";
                return false;
            }
            return true;
        // Char keys fall through to the second switch. Enter and Other do nothing.
        case KeyCode::Char: break;
        default: return false;
    }
    switch (key.ch) {
        case U'k': previous(); break;
        case U'j': next(); break;
        case U' ':
            if (cursor) {
                // The cursor can lie past the last row until the next draw; then selected_record
                // gives nothing and Space does nothing.
                if (std::optional<size_t> index = selected_record(*cursor)) {
                    items.set_selected(*index, !items[*index].selected);
                    next();
                }
            }
            break;
        case U'a': items.select_category(current_category(), true); break;
        case U'n': items.select_category(current_category(), false); break;
        case U't': toggle_consent(); break;
        case U'd':
        case U'D':
        case U'r':
        // q, like Esc, refuses to quit while a deletion runs.
        case U'q':
            if (deleting) {
                status = "Silme sürüyor, lütfen bekleyin…";
            } else if (key.ch == U'd') {
                request_clean(TuiDialog::ConfirmClean);
            } else if (key.ch == U'D') {
                request_clean(TuiDialog::ConfirmPermanent);
            } else if (key.ch == U'r') {
                // r does nothing while a scan is still running.
                if (!scan_job) start_scan();
            } else {
                return true;
            }
            break;
        default: break;
    }
    return false;
}

void TuiApp::handle_dialog_key(const Key& key) {
    const TuiDialog answered = dialog;
    // The dialog is closed first, so every branch that does not reopen it leaves it closed.
    dialog = TuiDialog::Closed;
    const bool yes = is_char(key, U"eEyY");
    if (answered == TuiDialog::Consent) {
        if (yes) {
            set_consent(telemetry, true);
            send_hardware_specs();
        } else if (is_char(key, U"hHnN") || key.code == KeyCode::Esc) {
            set_consent(telemetry, false);
        } else {
            // The consent question needs an explicit answer: any other key reopens it.
            dialog = TuiDialog::Consent;
        }
        return;
    }
    if (yes) {
        // Yes starts the deletion, permanent only for ConfirmPermanent. The old status is cleared
        // while it runs.
        clean_job = items.start_clean(answered == TuiDialog::ConfirmPermanent, [] {});
        status.clear();
    } else {
        // Any key other than e, E, y or Y cancels, Esc included.
        status = "Vazgeçildi";
    }
}

void TuiApp::toggle_consent() {
    status = kovalith::toggle_consent(telemetry) ? "Anonim istatistik: açık" : "Anonim istatistik: kapalı";
}

void TuiApp::request_clean(TuiDialog dialog_to_open) {
    if (scan_job) {
        status = "Kopyalar hâlâ karşılaştırılıyor, tarama bitince silebilirsiniz.";
        return;
    }
    // When can_clean refuses, the dialog stays closed and the status is unchanged.
    if (can_clean()) dialog = dialog_to_open;
}

void TuiApp::mark_first_row_if_unmarked() {
    if (!cursor && !visible_indices(*this, current_category()).empty()) cursor = 0;
}

void TuiApp::next() { cursor = cursor ? saturating_add(*cursor, 1) : 0; }

void TuiApp::previous() {
    // With no cursor it jumps to the largest value, which drawing clamps to the last row. Row 0
    // stays at 0.
    cursor = cursor ? (*cursor > 0 ? *cursor - 1 : 0) : std::numeric_limits<size_t>::max();
}

std::optional<size_t> TuiApp::selected_record(size_t row) const {
    const std::vector<size_t>& rows = visible_indices(*this, current_category());
    // The cursor may be out of range between a key press and the next draw.
    if (row >= rows.size()) return std::nullopt;
    return rows[row];
}

}  // namespace kovalith
