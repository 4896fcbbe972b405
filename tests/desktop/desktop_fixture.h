// The one fixture of the desktop tests and its helpers: a GUI context that records repaint requests, a
// fake home, an ImGui context without a window in which the App runs its frames, the App as start-up
// builds it, and the fixture `DesktopTest` that holds them (with `PageFrames` for the system pages).
#pragma once

#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "app.h"
#include "fonts.h"
#include "gui_context.h"
#include "telemetry/sender.h"
#include "test_support.h"

namespace kovalith::test {

// Records the repaint requests made of it, from any thread.
class RecordingGui final : public GuiContext {
public:
    void request_repaint() override {
        std::lock_guard lock(mutex_);
        ++immediate_;
    }
    void request_repaint_after(std::chrono::milliseconds delay) override {
        std::lock_guard lock(mutex_);
        delayed_.push_back(delay);
    }
    int immediate() {
        std::lock_guard lock(mutex_);
        return immediate_;
    }
    std::vector<std::chrono::milliseconds> take_delayed() {
        std::lock_guard lock(mutex_);
        return std::exchange(delayed_, {});
    }

private:
    std::mutex mutex_;
    int immediate_ = 0;
    std::vector<std::chrono::milliseconds> delayed_;
};

// Points HOME and the XDG folders at a temporary folder, before any GLib call of the process.
struct FakeHome {
    TempDir dir;
    FakeHome() {
        setenv("HOME", dir.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / ".cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / ".local/share").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
};

// An ImGui context without a window: frames are laid out and rendered to draw lists only.
struct HeadlessImGui {
    FontSet fonts;
    bool with_fonts = false;
    explicit HeadlessImGui(bool with_fonts_ = false) : with_fonts(with_fonts_) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1080, 700);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Escape] = 27;  // as a backend maps its keys
        io.KeyMap[ImGuiKey_Enter] = 13;
        if (with_fonts) {
            fonts = load_fonts(*io.Fonts);
            io.FontDefault = fonts.get(FontFamily::Proportional, 14.5f);
        }
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(); }

    // One frame of the App.
    void frame(App& app) {
        ImGui::NewFrame();
        app.ui();
        ImGui::Render();
    }
};

// The App as start-up builds it, except that its hardware list comes from the test: the real hardware
// worker answers into a dropped receiver, and `hardware_tx` hands over the test's own lists.
inline App start_app(Gui gui, const RgbaImage& icon, std::optional<Sender<std::vector<HwComponent>>>& hardware_tx,
                     const std::vector<std::string>& args = {"kovalith"}) {
    App app = App::create(std::move(gui), icon, args, nullptr);
    auto [tx, rx] = make_channel<std::vector<HwComponent>>();
    hardware_tx.emplace(std::move(tx));
    app.hardware_rx.emplace(std::move(rx));
    return app;
}

// The windows of the current frame: the active one whose name contains `part`, or null.
inline ImGuiWindow* active_window(const std::string& part) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && std::string(w->Name).find(part) != std::string::npos) return w;
    return nullptr;
}

// The fixture of every desktop test: a fake home (set before any GLib call of the test's process), a
// headless ImGui context (with the real fonts when the test's fixture asks for them), a GUI context that
// records repaints, the program icon, the test's end of the hardware list, and the statistics events,
// recorded and never sent.
class DesktopTest : public ::testing::Test {
protected:
    explicit DesktopTest(bool with_fonts = false) : imgui(with_fonts) {}

    FakeHome home;
    HeadlessImGui imgui;
    std::shared_ptr<RecordingGui> gui = std::make_shared<RecordingGui>();
    RgbaImage icon{256, 256, std::vector<uint8_t>(256 * 256 * 4, 255)};
    std::optional<Sender<std::vector<HwComponent>>> hardware_tx;
    std::vector<nlohmann::json> events;

    void SetUp() override {
        set_event_observer([this](const nlohmann::json& event) { events.push_back(event); });
    }
    void TearDown() override { set_event_observer({}); }

    // The App as start-up builds it for `args` (start_app), drawing with the fixture's fonts when they
    // were loaded; the statistics question is left as the fake home has it.
    App start(const std::vector<std::string>& args = {"kovalith"}) {
        App app = start_app(gui, icon, hardware_tx, args);
        if (imgui.with_fonts) app.fonts = imgui.fonts;
        return app;
    }

    static ImGuiWindow* window(const std::string& part) { return active_window(part); }
};

// A started App in a fake home, its statistics question answered; frames of one of its pages run headless.
class PageFrames : public DesktopTest {
protected:
    App app;

    void SetUp() override {
        DesktopTest::SetUp();
        app = start();
        app.telemetry.consent_state = ConsentState::Declined;
    }

    // The page under test, drawn inside the test's own window.
    virtual void draw_page() = 0;

    // One frame of the page alone, in a window filling the display; the texts it drew, in drawing order,
    // one line of the capture per row of text. (The capture of a whole App frame ends with its first
    // panel, so the page is drawn where the capture reaches it.)
    // Runs two frames of the whole frame loop; true when the page's window `name` was drawn inside the
    // central panel.
    bool central_panel_shows(const std::string& name) {
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            app.ui();
            ImGui::Render();
        }
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active && std::string(w->Name).find("central/" + name) != std::string::npos) return true;
        return false;
    }

    std::string frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::LogToBuffer();
        draw_page();
        std::string log = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::End();
        ImGui::Render();
        return log;
    }

    // One frame of the whole App on the category page: the frame loop applies what the workers sent.
    void poll() {
        const Page shown = app.page;
        app.page = Page::Categories;
        ImGui::NewFrame();
        app.ui();
        ImGui::Render();
        app.page = shown;
    }

    // The seconds of the input clock that the next frame will see.
    static double next_frame_time() { return ImGui::GetTime() + ImGui::GetIO().DeltaTime; }

    // A click of mouse button `button` at `pos`: press in one frame, release in the next; the texts of
    // the frame after the release.
    std::string click(ImVec2 pos, int button = 0) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pos;
        frame();
        io.MouseDown[button] = true;
        frame();
        io.MouseDown[button] = false;
        frame();
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);  // a tooltip would end the capture
        return frame();
    }

    // A point over the widget `label` of the window whose name contains `in`, found by pointing along the
    // row at screen height `y` (or, with `down`, along the column at screen x `y`) until ImGui reports the
    // widget hovered; disabled widgets are found too.
    std::optional<ImVec2> locate(const std::string& in, const std::string& label, float y, bool down = false) {
        ImGuiWindow* w = window(in);
        if (w == nullptr) return std::nullopt;
        const ImGuiID wanted = w->GetID(label.c_str());
        const ImRect r = w->Rect();
        ImGuiIO& io = ImGui::GetIO();
        std::optional<ImVec2> found;
        for (float t = 2; !found && t < (down ? r.GetHeight() : r.GetWidth()); t += 3) {
            io.MousePos = down ? ImVec2(y, r.Min.y + t) : ImVec2(r.Min.x + t, y);
            frame();
            if (ImGui::GetCurrentContext()->HoveredId == wanted) found = io.MousePos;
        }
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        frame();
        return found;
    }
};

// The text without blanks: the capture puts a blank between pieces drawn on one row. (Rows stay
// apart; drawn_text.h's `squeeze` drops line ends too.)
inline std::string without_spaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// Whether `part` occurs in the captured `text`, blanks ignored.
inline bool contains(const std::string& text, const std::string& part) {
    return without_spaces(text).find(without_spaces(part)) != std::string::npos;
}

}  // namespace kovalith::test
