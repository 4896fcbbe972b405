// The program's only use of imgui_internal.h: text logging, UTF-8 stepping, popups, scroll, atlas hooks.
#include "imgui_internals.h"

#include <algorithm>

#include <imgui_internal.h>

namespace kovalith {

void log_rendered_text(ImVec2 pos, const char* text, const char* end) { ImGui::LogRenderedText(&pos, text, end); }

// The decoded character is thrown away; only the count of bytes that ImTextCharFromUtf8 consumed
// is used.
int utf8_char_length(const char* text, const char* end) {
    unsigned int c = 0;
    return std::max(1, ImTextCharFromUtf8(&c, text, end));
}

void close_popup_if_open(const char* name) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiID id = ImGui::GetID(name);
    // Searches ImGui's stack of open popups by the ID that `name` has in the current ID scope.
    // ClosePopupToLevel keeps only the n popups below the match, so any popup opened from it
    // closes as well.
    for (int n = 0; n < g.OpenPopupStack.Size; ++n)
        if (g.OpenPopupStack[n].PopupId == id) {
            ImGui::ClosePopupToLevel(n, true);
            return;
        }
}

void set_next_window_scroll(ImVec2 scroll) { ImGui::SetNextWindowScroll(scroll); }

void set_white_pixel(ImVec2 uv) {
    if (ImGuiContext* ctx = ImGui::GetCurrentContext()) ctx->DrawListSharedData.TexUvWhitePixel = uv;
}

void on_context_frames(void (*new_frame)(), void (*shutdown)()) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr) return;
    ImGuiContextHook start;
    start.Type = ImGuiContextHookType_NewFramePre;
    // The callback must be a captureless lambda to convert to the hook's plain function pointer,
    // so the caller's function travels in UserData and is cast back when the hook fires.
    start.UserData = reinterpret_cast<void*>(new_frame);
    start.Callback = [](ImGuiContext*, ImGuiContextHook* hook) {
        reinterpret_cast<void (*)()>(hook->UserData)();
    };
    ImGui::AddContextHook(context, &start);
    ImGuiContextHook end;
    end.Type = ImGuiContextHookType_Shutdown;
    end.UserData = reinterpret_cast<void*>(shutdown);
    end.Callback = [](ImGuiContext*, ImGuiContextHook* hook) {
        reinterpret_cast<void (*)()>(hook->UserData)();
    };
    ImGui::AddContextHook(context, &end);
}

}  // namespace kovalith
