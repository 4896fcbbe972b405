// The program's only use of imgui_internal.h: text logging, UTF-8 stepping and closing a held popup.
#include "imgui_internals.h"

#include <algorithm>

#include <imgui_internal.h>

namespace kovalith {

void log_rendered_text(ImVec2 pos, const char* text, const char* end) { ImGui::LogRenderedText(&pos, text, end); }

int utf8_char_length(const char* text, const char* end) {
    unsigned int c = 0;
    return std::max(1, ImTextCharFromUtf8(&c, text, end));
}

void close_popup_if_open(const char* name) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiID id = ImGui::GetID(name);
    for (int n = 0; n < g.OpenPopupStack.Size; ++n)
        if (g.OpenPopupStack[n].PopupId == id) {
            ImGui::ClosePopupToLevel(n, true);
            return;
        }
}

}  // namespace kovalith
