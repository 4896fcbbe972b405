// The statistics consent: the dialog that asks once, and the sidebar's checkbox that changes the answer.
#include <algorithm>
#include <string>

#include "emoji.h"
#include "panels.h"
#include "ui_basics.h"

namespace kovalith {

namespace {

constexpr float kDialogWidth = 420.0f;
constexpr float kHeadingSize = 19.0f;
constexpr float kCheckboxSpace = 14.0f;

}  // namespace

void consent_buttons(Telemetry& telemetry) {
    // From the right: "İzin ver" at the far right, "Hayır" to its left.
    const float right = ImGui::GetCursorPosX() + kDialogWidth;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float yes_width = button_width("İzin ver");
    const float no_width = button_width("Hayır");
    ImGui::SetCursorPosX(right - yes_width - spacing - no_width);
    if (plain_button("Hayır")) set_consent(telemetry, false);
    ImGui::SameLine(0.0f, spacing);
    if (accent_button("İzin ver")) set_consent(telemetry, true);
}

void consent_dialog(const Gui&, Telemetry& telemetry, const FontSet& fonts) {
    // Every line wraps within the dialog's content width of 420.
    const float left = ImGui::GetCursorPosX();
    ImGui::PushTextWrapPos(left + kDialogWidth);
    label(fonts, "📊  Anonim kullanım istatistikleri", kHeadingSize, strong_text());
    ImGui::Dummy(ImVec2(0, 4));
    label(fonts, "Kovalith'u geliştirmek için tarama ve temizleme sayıları (dosya sayısı, boyut, işletim sistemi) ve "
                 "donanım bilgileri (işlemci, bellek, disk, ekran kartı, pil: marka, model, doluluk) gönderilsin mi?",
          ImGui::GetFontSize());
    bold_label(fonts, "Dosya adları, yollar, seri numaraları ve kullanıcı adı asla gönderilmez.", ImGui::GetFontSize(),
               strong_text());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 12));
    consent_buttons(telemetry);
}

void statistics_checkbox(Telemetry& telemetry, ImU32 secondary_text) {
    // Laid out from the bottom edge up: 14 points of space, then the checkbox above it. When the entries
    // leave no room for it there, it follows them, and the panel scrolls down to it and its 14 points.
    const float bottom = ImGui::GetWindowHeight() - kCheckboxSpace - ImGui::GetFrameHeight();
    const bool follows = ImGui::GetCursorPosY() > bottom;
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), bottom));
    bool ticked = telemetry.consent_state == ConsentState::Granted;
    // The box takes the widgets' resting and hovered fills, so that it stands out from the bar in both styles.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::GetColorU32(ImGuiCol_Button));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImGui::GetColorU32(ImGuiCol_ButtonHovered));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImGui::GetColorU32(ImGuiCol_ButtonHovered));
    ImGui::PushStyleColor(ImGuiCol_Text, secondary_text);
    ImGui::PushStyleColor(ImGuiCol_CheckMark, rgba(kAccent));
    bool toggled = false;
    {
        const FieldOutline outline;
        toggled = ImGui::Checkbox("Anonim istatistik gönder", &ticked);
    }
    if (toggled) set_consent(telemetry, ticked);
    ImGui::PopStyleColor(5);
    if (follows) ImGui::Dummy(ImVec2(0.0f, kCheckboxSpace));
}

}  // namespace kovalith
