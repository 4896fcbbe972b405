// The top bar: the logo, the product name with its by-line and the subtitle at the right.
#include <algorithm>
#include <string>

#include "emoji.h"
#include "panels.h"
#include "ui_basics.h"

namespace kovalith {

namespace {

constexpr float kLogoSize = 32.0f;
constexpr float kNameSize = 19.0f;
constexpr float kByLineSize = 13.0f;
constexpr float kRowSpacing = 6.0f;

// Places the next item of height `height` at the vertical centre of the panel's row.
void centre_next(float height) { ImGui::SetCursorPosY((ImGui::GetWindowHeight() - height) * 0.5f); }

// Places the next line of text at `size` points at the vertical centre of the panel's row.
void centre_next_text(const FontSet& fonts, float size) {
    ImGui::PushFont(fonts.get(FontFamily::Proportional, size));
    centre_next(ImGui::GetTextLineHeight());
    ImGui::PopFont();
}

// `text` when it fits into `width` in the current font; else its longest start that fits with "…" after it
// (cut between whole characters); empty when not even that fits.
std::string fitted_text(const std::string& text, float width) {
    if (ImGui::CalcTextSize(text.c_str()).x <= width) return text;
    const std::string ellipsis = "…";
    size_t end = text.size();
    while (end > 0) {
        do --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        const std::string cut = text.substr(0, end) + ellipsis;
        if (ImGui::CalcTextSize(cut.c_str()).x <= width) return cut;
    }
    return "";
}

}  // namespace

void top_bar(App& app, ImU32 secondary_text) {
    const FontSet& fonts = app.fonts;
    // 1. The logo, 32 by 32.
    if (app.logo) {
        centre_next(kLogoSize);
        ImGui::Image(app.logo->id, ImVec2(kLogoSize, kLogoSize));
        ImGui::SameLine(0.0f, 0.0f);
    }
    // 2. 4 points of space, with or without a logo.
    ImGui::Dummy(ImVec2(4.0f, 0.0f));
    ImGui::SameLine(0.0f, 0.0f);

    // 3-5. The name, strong, and the by-line in the accent colour, 6 apart.
    centre_next_text(fonts, kNameSize);
    label(fonts, "Kovalith", kNameSize, strong_text());
    ImGui::SameLine(0.0f, kRowSpacing);
    centre_next_text(fonts, kByLineSize);
    label(fonts, "by orsaley", kByLineSize, rgba(kAccent));
    ImGui::SameLine(0.0f, kRowSpacing);

    // 6. The subtitle at the right edge, cut with an ellipsis when the row has no room for it.
    ImGui::PushFont(fonts.get(app.theme().text(TextRole::Small)));
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const std::string subtitle = fitted_text("Akıllı depolama temizleyici", right - left);
    if (!subtitle.empty()) {
        const ImVec2 size = ImGui::CalcTextSize(subtitle.c_str());
        const float top = ImGui::GetWindowPos().y + (ImGui::GetWindowHeight() - size.y) * 0.5f;
        ImGui::GetWindowDrawList()->AddText(ImVec2(right - size.x, top), secondary_text, subtitle.c_str());
    }
    ImGui::PopFont();
}

}  // namespace kovalith
