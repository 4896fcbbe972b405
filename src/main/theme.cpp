// The program's style values mapped onto ImGui's style.
#include "theme.h"

#include <algorithm>

namespace kovalith {

Palette palette(bool dark) {
    const ColourSet& set = dark ? kDarkColours : kLightColours;
    return Palette{
        .accent = rgba(kAccent),
        .secondary_text = rgba(dark ? 0x8C91A0FF : 0x6E7382FF),
        .central_fill = rgba(set.panel_fill),
        .bar_fill = rgba(set.window_fill),
        .bar_stroke = rgba(set.stroke),
        .card_fill = rgba(dark ? 0x1D1F26FF : 0xFFFFFFFF),
        .card_border = rgba(dark ? 0x2C2F3AFF : 0xE2E5ECFF),
        .empty_check = rgba(dark ? 0x34C759FF : 0x248A3DFF),
        .progress_track = rgba(dark ? 0x101115FF : 0x6E7382FF),
        .card_margin = 14.0f,
        .card_radius = 12.0f,
    };
}

void apply_style(Theme& theme, const ColourSet& colours) {
    ImGuiStyle& s = theme.style;
    ImVec4* c = s.Colors;
    theme.dark = colours.dark;

    // 1. The text-style table, replaced whole.
    theme.text_styles[static_cast<int>(TextRole::Heading)] = {FontFamily::Proportional, 22.0f};
    theme.text_styles[static_cast<int>(TextRole::Body)] = {FontFamily::Proportional, 14.5f};
    theme.text_styles[static_cast<int>(TextRole::Button)] = {FontFamily::Proportional, 14.5f};
    theme.text_styles[static_cast<int>(TextRole::Small)] = {FontFamily::Proportional, 12.0f};
    theme.text_styles[static_cast<int>(TextRole::Monospace)] = {FontFamily::Monospace, 13.5f};

    // 2. Spacings. ImGui has no minimum widget height: a frame is its text plus the padding above and below,
    // so the vertical padding grows until a widget at body size is 32 high.
    theme.min_widget_height = 32.0f;
    s.ItemSpacing = ImVec2(8.0f, 8.0f);
    const float body = theme.text(TextRole::Body).size;
    s.FramePadding = ImVec2(14.0f, std::max(7.0f, (theme.min_widget_height - body) / 2.0f));

    // 3. Fills.
    theme.panel_fill = rgba(colours.panel_fill);
    theme.window_fill = rgba(colours.window_fill);
    theme.faint_fill = rgba(colours.window_fill);
    theme.sunken_fill = rgba(colours.dark ? 0x101115FF : 0xFFFFFFFF);
    c[ImGuiCol_WindowBg] = ImGui::ColorConvertU32ToFloat4(theme.panel_fill);
    c[ImGuiCol_PopupBg] = ImGui::ColorConvertU32ToFloat4(theme.window_fill);
    c[ImGuiCol_TableRowBgAlt] = ImGui::ColorConvertU32ToFloat4(theme.faint_fill);
    c[ImGuiCol_FrameBg] = ImGui::ColorConvertU32ToFloat4(theme.sunken_fill);
    // Hint texts, and the outline of fields, which the light style's white fields need on its white cards.
    if (!colours.dark) c[ImGuiCol_TextDisabled] = rgba_vec(0x6E7382FF);

    // 4. Windows and dialogs: radius 14, a stroke of 1.0.
    s.WindowRounding = 14.0f;
    s.PopupRounding = 14.0f;
    theme.stroke = rgba(colours.stroke);
    theme.stroke_width = 1.0f;
    s.WindowBorderSize = 1.0f;
    s.PopupBorderSize = 1.0f;
    c[ImGuiCol_Border] = ImGui::ColorConvertU32ToFloat4(theme.stroke);

    // 5. Selection and links.
    theme.selection_fill = rgba(kAccent);
    theme.hyperlink = rgba(kAccent);
    theme.selection_stroke = rgba(kWhite);
    theme.selection_stroke_width = 1.0f;
    c[ImGuiCol_TextSelectedBg] = rgba_vec(kAccent);
    c[ImGuiCol_Header] = rgba_vec(kAccent);

    // 6. Widgets: radius 8 in every state; separators and frames in the stroke colour.
    s.FrameRounding = 8.0f;
    s.GrabRounding = 8.0f;
    s.TabRounding = 8.0f;
    c[ImGuiCol_Separator] = ImGui::ColorConvertU32ToFloat4(theme.stroke);

    // 7. Buttons at rest and hovered, without outlines.
    theme.button_fill = rgba(colours.dark ? 0x282B35FF : 0xECEEF3FF);
    theme.button_hovered_fill = rgba(colours.dark ? 0x323642FF : 0xE2E5EDFF);
    c[ImGuiCol_Button] = ImGui::ColorConvertU32ToFloat4(theme.button_fill);
    c[ImGuiCol_ButtonHovered] = ImGui::ColorConvertU32ToFloat4(theme.button_hovered_fill);
    s.FrameBorderSize = 0.0f;
}

ThemeSet make_themes() {
    ThemeSet themes;
    ImGui::StyleColorsDark(&themes.dark.style);
    ImGui::StyleColorsLight(&themes.light.style);
    apply_style(themes.dark, kDarkColours);
    apply_style(themes.light, kLightColours);
    return themes;
}

}  // namespace kovalith
