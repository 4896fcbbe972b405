// Labels and buttons shared by the panels and pages.
#include "ui_basics.h"

#include <string>

#include "emoji.h"
#include "theme.h"

namespace kovalith {

// Read from the style in effect at call time, so a text colour pushed around the call is what
// comes back.
ImU32 strong_text() { return ImGui::GetColorU32(ImGuiCol_Text); }

namespace {

// A `colour` of 0 pushes nothing and keeps the style's text colour. Drawn with an end pointer, so
// the remapped text needs no terminator and '%' is shown as it is.
void label_in(ImFont* font, std::string_view text, ImU32 colour) {
    const std::string shown = remap(text);
    ImGui::PushFont(font);
    if (colour != 0) ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    if (colour != 0) ImGui::PopStyleColor();
    ImGui::PopFont();
}

}  // namespace

void label(const FontSet& fonts, std::string_view text, float size, ImU32 colour) {
    label_in(fonts.get(FontFamily::Proportional, size), text, colour);
}

void bold_label(const FontSet& fonts, std::string_view text, float size, ImU32 colour) {
    label_in(fonts.get_bold(size), text, colour);
}

// Rest, hovered and active get the same fill, so the button does not change shade on hover or
// press; the four pushes are popped together below.
bool accent_button(std::string_view text, const ImVec2& size) {
    ImGui::PushStyleColor(ImGuiCol_Button, rgba(kAccent));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgba(kAccent));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgba(kAccent));
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(kWhite));
    const bool clicked = plain_button(text, size);
    ImGui::PopStyleColor(4);
    return clicked;
}

// ImGui also uses the label as the widget's ID, so two buttons of the same text in one window need
// a "##" suffix to tell them apart.
bool plain_button(std::string_view text, const ImVec2& size) {
    const std::string shown = remap(text);
    return ImGui::Button(shown.c_str(), size);
}

// Border size 1 overrides the theme's FrameBorderSize of 0 only while this object lives; the
// border shadow is made transparent so only the outline shows.
FieldOutline::FieldOutline(ImU32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Border, colour != 0 ? colour : ImGui::GetColorU32(ImGuiCol_TextDisabled));
    ImGui::PushStyleColor(ImGuiCol_BorderShadow, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
}

// Pops one style variable and two colours, matching the constructor's pushes.
FieldOutline::~FieldOutline() {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}

// Text after "##" is left out, as the button hides it. With text 60 wide and padding 14, the width
// is 60 + 2 × 14 = 88.
float button_width(std::string_view text) {
    const std::string shown = remap(text);
    const ImVec2 size = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
    return size.x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

}  // namespace kovalith
