// Helpers of the desktop tests: a GUI context that records repaint requests, a fake home, and an ImGui
// context without a window in which the App runs its frames.
#pragma once

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app.h"
#include "fonts.h"
#include "gui_context.h"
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
    explicit HeadlessImGui(bool with_fonts = false) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1080, 700);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Escape] = 27;  // as a backend maps its keys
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

}  // namespace kovalith::test
