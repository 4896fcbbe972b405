// The desktop program's whole state and its frame loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>

#include "applock/applock_config.h"
#include "applock/applock_state.h"
#include "clean/clean.h"
#include "diskmap/disk_map.h"
#include "fonts.h"
#include "gui_context.h"
#include "hardware/hw_component.h"
#include "icon.h"
#include "list_rows.h"
#include "scan/records.h"
#include "session/result_list.h"
#include "session/scan_job.h"
#include "session/session.h"
#include "speedtest/speed_test.h"
#include "telemetry/telemetry.h"
#include "theme.h"
#include "util/channel.h"
#include "util/thread.h"

namespace kovalith {

// The current main page.
enum class Page : uint8_t { Categories = 0, Hardware = 1, DiskMap = 2, AppLock = 3 };

// A texture of the renderer.
struct Texture {
    ImTextureID id = nullptr;
    int width = 0;
    int height = 0;
};

// Makes a renderer texture from RGBA pixels (linear filtering); nothing when the renderer cannot.
using TextureMaker = std::function<std::optional<Texture>(const RgbaImage&)>;

// A running disk map: its one message and the files measured so far.
struct DiskmapJob {
    Receiver<DirNode> rx;
    Counter files_measured;
};

// A running disk speed test: its one outcome and the bytes written and read so far.
struct SpeedJob {
    Receiver<SpeedTestOutcome> rx;
    Counter bytes;
};

// The outcome of the last speed test as the page shows it: the figures, or the error's text.
using SpeedResult = std::variant<SpeedTestResult, std::string>;

// The state of each page, one struct per page, drawn by its own function; `App` holds them all.

// The app-lock page and its unlock dialog "applock" (applock_page, applock_prompt_dialog).
struct AppLockForm {
    std::optional<Receiver<std::string>> applock_rx;  // messages of an app-lock service; none exists
    AppLockConfig applock_config;
    std::string password_input;
    std::string repeat_password;
    std::string applock_message;
    std::optional<std::filesystem::path> pending_app;
    std::shared_ptr<AppLockState> applock_state;  // the app-lock service; null: none exists
    // The application the file picker of the app-lock page chose, waiting for the page to add it.
    std::shared_ptr<std::optional<std::filesystem::path>> picked_app =
        std::make_shared<std::optional<std::filesystem::path>>();
    bool settings_unlocked = false;
};

// The disk-map page (diskmap_frame); it edits and checks the folder text the category page shares.
struct DiskMapView {
    std::optional<DiskmapJob> diskmap_job;
    std::filesystem::path diskmap_folder;
    std::vector<size_t> diskmap_stack;
    std::optional<DirNode> diskmap;
};

// The hardware page's inventory (hardware_page, hardware_lines).
struct HardwareView {
    std::optional<Receiver<std::vector<HwComponent>>> hardware_rx;
    std::optional<std::vector<HwComponent>> hardware;
    double hardware_opened_at = 0.0;
};

// The speed-test section of the hardware page (start_speed_test, hardware_lines).
struct SpeedTestView {
    std::optional<SpeedJob> speed_job;
    std::optional<SpeedResult> speed_result;
};

// The desktop program's state: the session it shares with the terminal program (jobs, result list,
// phase, statistics settings), the state of each page and what the window as a whole shows.
struct App : Session, AppLockForm, DiskMapView, HardwareView, SpeedTestView {
    // Shared with the workers for their repaint requests.
    Gui gui;
    // The toolkit's styles and fonts; `dark` picks the style in effect.
    ThemeSet themes;
    bool dark = true;
    FontSet fonts;

    std::optional<Texture> logo;
    std::string folder;
    std::string status;
    uint64_t files_scanned = 0;
    bool has_results = false;
    bool confirm_open = false;
    bool scan_requested = false;
    bool open_sent = false;
    // The height the sidebar's contents took in the last frame it was drawn, with the checkbox right below
    // the entries; 0 before the first. It decides whether the sidebar scrolls in the next frame.
    float sidebar_height = 0.0f;
    Category category = Category::Duplicate;
    Page page = Page::Categories;
    // The rows of the shown category's result list, built again only when the list or the category changed.
    ShownRows shown_rows;

    // Builds the state at start-up: both styles, the folder from the profile or the first argument of
    // `args` (args[0] is the program's name), the settings files, the hardware worker and the logo texture.
    // No scan starts here; a folder argument requests one for the first frame.
    static App create(Gui gui, const RgbaImage& icon, const std::vector<std::string>& args,
                      const TextureMaker& make_texture);

    // One frame, between ImGui's NewFrame and Render, on the UI thread: applies what the workers sent,
    // sends the statistics events that depend on it, asks for the next repaint while jobs run, then lays
    // out the panels and the modal dialogs.
    void ui();

    // The style in effect.
    const Theme& theme() const { return dark ? themes.dark : themes.light; }
};

}  // namespace kovalith
