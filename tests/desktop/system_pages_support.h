// Helpers of the hardware and disk-map page tests: a started App on a page, frames that return the texts
// they drew, and pointing at a widget by its id.
#pragma once

#include <cfloat>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app.h"
#include "desktop_support.h"

namespace kovalith::test {

// A started App in a fake home, its statistics question answered; frames of one of its pages run headless.
class PageFrames : public ::testing::Test {
protected:
    FakeHome home;
    HeadlessImGui imgui;
    std::shared_ptr<RecordingGui> gui = std::make_shared<RecordingGui>();
    RgbaImage icon{256, 256, std::vector<uint8_t>(256 * 256 * 4, 255)};
    std::optional<Sender<std::vector<HwComponent>>> hardware_tx;
    App app;

    void SetUp() override {
        app = start_app(gui, icon, hardware_tx);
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

    static ImGuiWindow* window(const std::string& part) {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active && std::string(w->Name).find(part) != std::string::npos) return w;
        return nullptr;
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

// The text without blanks: the capture puts a blank between pieces drawn on one row.
inline std::string squeeze(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// Whether `part` occurs in the captured `text`, blanks ignored.
inline bool contains(const std::string& text, const std::string& part) {
    return squeeze(text).find(squeeze(part)) != std::string::npos;
}

}  // namespace kovalith::test
