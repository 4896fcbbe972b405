// The contents of the window's panels and modal dialogs, each drawn inside the frame the frame loop opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <imgui.h>

#include "app.h"
#include "gui_context.h"

namespace kovalith {

// The panel "topbar": the product name and the logo.
void top_bar(App& app, ImU32 secondary_text);

// The panel "sidebar": the category and system entries.
void sidebar_contents(App& app);

// The panel "footer": the selection summary and the clean button.
void footer_panel(App& app);

// The central panel: the page that `app.page` names.
void central_panel(App& app, const Gui& gui);
void show_page(App& app, const Gui& gui);

// The body of the dialog "confirm", given the selected count and their bytes.
void confirm_clean_dialog(App& app, size_t selected_count, uint64_t selected_bytes);

// The body of the dialog "consent": the question and its two answers, stored into `telemetry`.
void consent_dialog(const Gui& gui, Telemetry& telemetry);

// The body of the dialog "applock" for the application `name` at `app_path`; sets `close` when the
// dialog is to close.
void applock_prompt_dialog(const std::string& name, AppLockConfig& config,
                           const std::shared_ptr<AppLockState>& state, std::string& password_input,
                           std::string& applock_message, std::filesystem::path app_path, bool& close);

}  // namespace kovalith
