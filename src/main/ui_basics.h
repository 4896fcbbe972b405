// Small drawing helpers of the panels and pages: labels at a size and colour, buttons on the accent fill,
// and the strong text colour of the style in effect.
#pragma once

#include <string_view>

#include <imgui.h>

#include "fonts.h"

namespace kovalith {

// The style's colour for strong text (ImGui's text colour, which the program leaves at its default).
ImU32 strong_text();

// A label of `text` in the proportional font at `size` points and in `colour` (0: the style's text
// colour). Emoji are mapped to their glyphs; a text with invalid bytes is drawn as it is, never dropped.
// The label wraps at the current text wrap position (none unless the caller pushed one).
void label(const FontSet& fonts, std::string_view text, float size, ImU32 colour = 0);

// As `label`, in the bold face.
void bold_label(const FontSet& fonts, std::string_view text, float size, ImU32 colour = 0);

// A button with white text on the accent fill; true in the frame it was clicked.
bool accent_button(std::string_view text, const ImVec2& size = ImVec2(0, 0));

// A plain button whose text may hold emoji; true in the frame it was clicked.
bool plain_button(std::string_view text, const ImVec2& size = ImVec2(0, 0));

// While it lives, text fields and checkboxes drawn get a 1-point outline in `colour`, so that they stand
// out from what they lie on; 0 takes the style's hint-text colour. Buttons keep no outline: create it
// right around the field.
class FieldOutline {
public:
    explicit FieldOutline(ImU32 colour = 0);
    ~FieldOutline();
    FieldOutline(const FieldOutline&) = delete;
    FieldOutline& operator=(const FieldOutline&) = delete;
};

// The width a button of `text` takes in the current font with the style's padding.
float button_width(std::string_view text);

}  // namespace kovalith
