// The contents of the window's panels and modal dialogs, each drawn inside the frame the frame loop opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>

#include "app.h"
#include "gui_context.h"

namespace kovalith {

// The panel "topbar": the product name and the logo.
void top_bar(App& app, ImU32 secondary_text);

// The panel "sidebar": the category and system entries, and the statistics checkbox at its bottom edge.
// A click on an entry switches `page` (and `category`); the first visit of the disk map measures `folder`
// when neither a map nor a measurement exists.
void sidebar_contents(App& app);

// One sidebar entry, 54 high across the available width: icon, title, subtitle and, when `count` is not 0,
// a pill with the count. True in the frame it was clicked.
bool sidebar_entry(const App& app, bool selected, const std::string& icon, const std::string& title, size_t count,
                   const std::string& subtitle);

// The checkbox "Anonim istatistik gönder" 14 points above the bottom edge of the current window: ticked
// only when consent is Granted; toggling it stores the new answer through set_consent.
void statistics_checkbox(Telemetry& telemetry, ImU32 secondary_text);

// The panel "footer": the selection summary and the clean button.
void footer_panel(App& app);

// The central panel: the page that `app.page` names.
void central_panel(App& app, const Gui& gui);
void show_page(App& app, const Gui& gui);

// Page 1: the hardware inventory and the disk speed test as a fake terminal with a typing animation; once
// every line is shown, the speed-test button starts a test while none runs. Asks for its next animation
// frame.
void hardware_page(const HardwareView& hardware, SpeedTestView& speed, const FontSet& fonts, const Gui& gui);

// Page 2: the disk map in its terminal frame.
void diskmap_frame(App& app, const Gui& gui);

// The category page: the folder card with the scan and folder buttons, the statistics cards, and the
// waiting panel, the start screen or the results of `app.category` below them.
void category_page(App& app, const Gui& gui);

// Shows the file or folder at `path` selected in the file manager, on a thread of its own; nothing waits
// for it. When nothing can be started, a line "could not open folder: " with the error goes to the
// standard error stream.
void reveal_in_explorer(const std::filesystem::path& path);

// The body of the dialog "confirm", given the selected count and their bytes.
void confirm_clean_dialog(App& app, size_t selected_count, uint64_t selected_bytes);

// The body of the dialog "consent": the question and its two answers, stored into `telemetry`.
void consent_dialog(const Gui& gui, Telemetry& telemetry, const FontSet& fonts);

// The consent dialog's buttons "Hayır" and "İzin ver", right-aligned; a click stores the answer.
void consent_buttons(Telemetry& telemetry);

// The body of the dialog "applock" for the application `form.pending_app` (which must be present), shown
// by `app_display_name`: a correct password opens the application through `form.applock_state` (when
// there is one) and sets `close`; a wrong one sets `applock_message` to "Yanlış şifre"; "Vazgeç" lets the
// application go without opening it and sets `close`. The password field is emptied after every attempt.
void applock_prompt_dialog(const FontSet& fonts, AppLockForm& form, bool& close);

// The app-lock page: the password set-up, the unlock form or the list of locked applications, whichever
// the settings call for. A change of the list is saved and handed to the service in the same frame.
void applock_page(AppLockForm& form, const FontSet& fonts, const Theme& theme);

// The name an application is shown by: its path's last component without the last extension, as lossy
// UTF-8; empty when the path has no last component.
std::string app_display_name(const std::filesystem::path& path);

// Adds `path` to the locked applications unless an equal path is listed; a file that may not be locked
// sets the refusal text in `applock_message` instead. True when the list changed.
bool add_locked_app(AppLockConfig& config, std::string& applock_message, const std::filesystem::path& path);

}  // namespace kovalith
