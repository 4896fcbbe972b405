// The application state at start-up and the frame loop that applies the workers' messages and lays out
// the window.
#include "app.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <utility>

#include "emoji.h"
#include "glyphs_in_use.h"
#include "imgui_internals.h"
#include "panels.h"
#include "platform/folders.h"
#include "platform/path_text.h"
#include "session/session.h"
#include "telemetry/data_folder.h"
#include "telemetry/events.h"
#include "util/size_text.h"
#include "workers.h"

namespace kovalith {

namespace {

constexpr const char* kClient = "gui";
constexpr auto kJobRepaint = std::chrono::milliseconds(100);
constexpr float kTopBarHeight = 58.0f;
constexpr float kSidebarWidth = 230.0f;
constexpr float kFooterMinHeight = 20.0f;
constexpr float kDialogMargin = 24.0f;

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse;
// The side and central panels scroll when their contents do not fit the window.
constexpr ImGuiWindowFlags kScrolls = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// Opens a fixed panel window with its fill, its stroke (0 = none) and its inner margin; the caller draws
// the contents and ends it.
void begin_panel(const char* name, ImVec2 pos, ImVec2 size, ImVec2 margin, ImU32 fill, ImU32 stroke,
                 ImGuiWindowFlags extra = 0, ImVec2 pivot = ImVec2(0, 0)) {
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
    if (extra & ImGuiWindowFlags_AlwaysAutoResize)
        ImGui::SetNextWindowSizeConstraints(size, ImVec2(size.x, FLT_MAX));
    else
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, stroke != 0 ? 1.0f : 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGui::PushStyleColor(ImGuiCol_Border, stroke);
    ImGui::Begin(name, nullptr, (extra & kScrolls) == kScrolls ? extra : kPanelFlags | extra);
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
}

// A modal dialog of the frame: its name, whether it is shown (asked again after its body ran), whether a
// click outside or Escape asks to close it, and its body.
struct Dialog {
    const char* name;
    std::function<bool()> shown;
    std::function<void()> body;
    std::function<void()> on_close_request;  // empty: the dialog ignores such requests
};

// Shows the dialogs from `first` on, each later one above the earlier ones (a modal opened inside another
// stacks above it). Only the topmost dialog hears a close request.
void show_dialogs(const std::vector<Dialog>& dialogs, size_t first) {
    size_t i = first;
    for (; i < dialogs.size() && !dialogs[i].shown(); ++i) close_popup_if_open(dialogs[i].name);
    if (i == dialogs.size()) return;
    const Dialog& d = dialogs[i];
    bool later_shown = false;
    for (size_t k = i + 1; k < dialogs.size(); ++k) later_shown = later_shown || dialogs[k].shown();

    if (!ImGui::IsPopupOpen(d.name)) ImGui::OpenPopup(d.name);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kDialogMargin, kDialogMargin));
    const bool open = ImGui::BeginPopupModal(d.name, nullptr,
                                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    if (!open) return;
    d.body();
    if (d.on_close_request && !later_shown) {
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 max(min.x + ImGui::GetWindowWidth(), min.y + ImGui::GetWindowHeight());
        const bool click_outside =
            ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsMouseHoveringRect(min, max, false);
        if (click_outside || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) d.on_close_request();
    }
    if (d.shown())
        show_dialogs(dialogs, i + 1);
    else
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace

App App::create(Gui gui, const RgbaImage& icon, const std::vector<std::string>& args,
                const TextureMaker& make_texture) {
    App app;
    app.gui = std::move(gui);
    // 1. Both styles.
    app.themes = make_themes();
    // 2. The profile folder as the scan folder.
    if (auto profile = known_folder(KnownFolder::Profile)) app.folder = path_display(*profile);
    // 3, 4. The settings files.
    app.telemetry = load_telemetry();
    app.applock_config = load_applock_from(data_folder());
    // 6. The hardware inventory, at every start, whatever the consent.
    start_hardware(app, app.gui);
    // 7. The logo texture.
    if (make_texture) app.logo = make_texture(icon);
    // 8. The first argument, as typed, replaces the folder and asks for a scan on the first frame.
    if (args.size() > 1) {
        app.folder = args[1];
        app.scan_requested = true;
    }
    return app;
}

void App::ui() {
    // 1. The GUI context, for repaint requests and a scan started here.
    const Gui ctx = gui;
    ImGui::GetStyle() = theme().style;
    // The folder field and what is typed into it this frame, drawn by the toolkit as they are: their
    // glyphs are made before the field draws them.
    glyphs_in_text(folder);
    for (const ImWchar c : ImGui::GetIO().InputQueueCharacters) use_character(c);
    make_new_glyphs();

    // 2. A requested scan.
    if (scan_requested) {
        scan_requested = false;
        start_scan(*this, ctx);
    }

    // 3. The clean outcome.
    if (std::optional<AppliedClean> clean = apply_clean_outcome(*this, kClient)) {
        status = "✔ " + std::to_string(clean->removed) + " öğe temizlendi, " + format_size(clean->freed) + " yer açıldı";
        if (clean->first_error)
            status += " · " + std::to_string(clean->failed) + " öğe tamamen silinemedi: " + *clean->first_error;
    }

    // 4. The hardware list.
    if (hardware_rx) {
        if (auto list = hardware_rx->try_recv()) {
            hardware = std::move(*list);
            hardware_rx.reset();
        }
    }

    // 5. The "open" event, once per run, when both the consent and the hardware list are there.
    if (!open_sent && telemetry.consent_state == ConsentState::Granted && hardware) {
        event_open(telemetry, kClient, *hardware);
        open_sent = true;
    }

    // 6. Repaints while a clean runs.
    if (clean_job) ctx->request_repaint_after(kJobRepaint);

    // 7. Every scan message waiting, in order; the shown category follows the results when it has none.
    bool list_arrived = false;
    while (std::optional<AppliedScan> applied = apply_scan_message(*this, kClient)) {
        has_results = true;
        list_arrived = true;
        if (applied->phase == ScanPhase::Done) {
            files_scanned = applied->files_seen;
            status.clear();  // a notice from while it ran gives way to the finished scan
        }
        category = shown_category(items, category);
    }
    // The names' characters get their glyphs now, before any of them is drawn; nothing of this frame is
    // drawn yet, so the atlas may grow for them.
    if (list_arrived) {
        const AtlasGrowth growth;
        glyphs_in_names(items.all());
    }

    // 8. The disk map.
    if (diskmap_job) {
        if (auto root = diskmap_job->rx.try_recv()) {
            diskmap = std::move(*root);
            diskmap_stack.clear();
            diskmap_job.reset();
        }
    }

    // 9. The speed test.
    if (speed_job) {
        if (auto outcome = speed_job->rx.try_recv()) {
            if (outcome->result)
                speed_result = SpeedResult(*outcome->result);
            else
                speed_result = SpeedResult(outcome->error ? outcome->error->text() : std::string());
            speed_job.reset();
        }
    }

    // 10. Repaints while jobs run.
    if (scan_job || diskmap_job || speed_job) ctx->request_repaint_after(kJobRepaint);

    // 11. Re-lock the app-lock settings when another page is shown.
    if (page != Page::AppLock && settings_unlocked) {
        settings_unlocked = false;
        password_input.clear();
        if (picked_app) picked_app->reset();  // a file chosen for the list no longer has open settings to join
    }

    // 12. Panel colours.
    const Palette colours = palette(theme().dark);

    // 13. Panels.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 origin = viewport->Pos;
    const ImVec2 size = viewport->Size;

    begin_panel("topbar", origin, ImVec2(size.x, kTopBarHeight), ImVec2(18, 0), colours.bar_fill, colours.bar_stroke);
    top_bar(*this, colours.secondary_text);
    ImGui::End();

    const float below_top = origin.y + kTopBarHeight;
    // The sidebar scrolls only while its contents do not fit, judged by their height in the last frame: the
    // scroll bar goes in the first frame the window is high enough for them.
    ImGuiWindowFlags sidebar_flags = kScrolls;
    if (const float needed = sidebar_height; needed > 0.0f && needed <= size.y - kTopBarHeight) {
        sidebar_flags |= ImGuiWindowFlags_NoScrollbar;
        set_next_window_scroll(ImVec2(0.0f, 0.0f));
    }
    begin_panel("sidebar", ImVec2(origin.x, below_top), ImVec2(kSidebarWidth, size.y - kTopBarHeight), ImVec2(12, 0),
                colours.bar_fill, colours.bar_stroke, sidebar_flags);
    sidebar_contents(*this);
    ImGui::End();

    const float right_width = size.x - kSidebarWidth;
    begin_panel("footer", ImVec2(origin.x + kSidebarWidth, origin.y + size.y), ImVec2(right_width, kFooterMinHeight),
                ImVec2(24, 0), colours.bar_fill, colours.bar_stroke, ImGuiWindowFlags_AlwaysAutoResize,
                ImVec2(0, 1));
    footer_panel(*this);
    const float footer_height = ImGui::GetWindowHeight();
    ImGui::End();

    begin_panel("central", ImVec2(origin.x + kSidebarWidth, below_top),
                ImVec2(right_width, size.y - kTopBarHeight - footer_height), ImVec2(24, 24), colours.central_fill, 0,
                kScrolls);
    central_panel(*this, ctx);
    ImGui::End();

    // 14. Modal dialogs, in order.
    const std::vector<Dialog> dialogs{
        Dialog{"confirm", [this] { return confirm_open; },
               [this] {
                   const Totals selected = items.selected();
                   confirm_clean_dialog(*this, selected.count, selected.bytes);
               },
               [this] { confirm_open = false; }},
        Dialog{"applock", [this] { return pending_app.has_value(); },
               [this] {
                   bool close = false;
                   applock_prompt_dialog(fonts, *this, close);
                   if (close) {
                       pending_app.reset();
                       applock_message.clear();
                       password_input.clear();
                   }
               },
               {}},
        Dialog{"consent", [this] { return telemetry.consent_state == ConsentState::NotAsked; },
               [this, &ctx] { consent_dialog(ctx, telemetry, fonts); }, {}},
    };
    ImGui::PushStyleColor(ImGuiCol_PopupBg, colours.bar_fill);
    show_dialogs(dialogs, 0);
    ImGui::PopStyleColor();
}

}  // namespace kovalith
