// Drawing pieces of the category page and its footer beyond ui_basics.h: wrapped, cut and centred labels, cards, spinners, filled buttons, and
// the text shortening of the result rows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app.h"
#include "theme.h"
#include "ui_basics.h"

namespace kovalith {

// The proportional font baked nearest to `size` (ImGui's current font when none is baked).
ImFont* font_at(const App& app, float size);

// Width of `text` (emoji mapped) in the proportional font at `size`.
float text_width(const App& app, std::string_view text, float size);

// Adds vertical space of exactly `height` below the last item.
void add_space(float height);

// Text at `size` in `colour`, wrapped to `width` (0: the available width).
void wrapped_label(const App& app, std::string_view text, float size, ImU32 colour, float width = 0.0f);

// One line of text at `size` in `colour`, cut short with "…" when wider than `width`. True when it was cut.
bool ellipsis_label(const App& app, std::string_view text, float size, ImU32 colour, float width);

// While the last item is under the pointer, the whole of `text` as its hover text, wrapped to a readable
// width.
void whole_text_tooltip(const App& app, std::string_view text);

// Text centred in a column of `width` from the cursor, wrapped into centred lines when wider.
void centered_label(const App& app, std::string_view text, float size, ImU32 colour, float width);

// The mark "✔" at text size `size` in `colour`, stroked (the colour emoji glyph would keep its own
// colours), as one item `size` square.
void check_mark(float size, ImU32 colour);

// An animated ring `size` wide in `colour`, as one item.
void spinner(float size, ImU32 colour);

// A framed area with the card look; its contents go between begin_card and end_card, which lays the card
// out as one item `width` wide and as high as its contents plus the margins.
struct Card {
    ImDrawListSplitter splitter;
    ImVec2 min;
    float width = 0;
};
// Opens a card at the cursor; returns the width inside its margins.
float begin_card(Card& card, float width, const Palette& colours);
void end_card(Card& card, const Palette& colours);

// The look of a button beyond the theme's: fill (0 = the theme's), text colour (0 = the style's), text
// size, corner radius and minimum size.
struct ButtonLook {
    ImU32 fill = 0;
    ImU32 text = 0;
    float text_size = 14.5f;
    float rounding = 8.0f;
    ImVec2 min_size{0, 32};
};

// The size a button of `text` takes with `look`.
ImVec2 button_size(const App& app, std::string_view text, const ButtonLook& look);

// A button at the cursor; disabled buttons draw dimmed and never report a click. True when clicked.
bool look_button(const App& app, const char* id, std::string_view text, const ButtonLook& look, bool enabled);

// `text` cut at its end, between any two characters, and ended with "…" so that `width_of` it is at most
// `max_width`; the text itself when it fits. Characters are Unicode scalar values (a stray byte counts as
// one); the empty text stays empty.
std::string cut_end(std::string_view text, float max_width, const std::function<float(std::string_view)>& width_of);

// `text` shortened from the front, as "…" and its last characters, until `width_of` it is at most
// `max_width`: each pass keeps about the share that fits, one character less; a text of one character is
// never shortened.
std::string cut_front(std::string_view text, float max_width,
                      const std::function<float(std::string_view)>& width_of);

}  // namespace kovalith
