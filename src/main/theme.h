// The program's look: the dark and the light style with their text sizes, the colours that several pages
// share and the look of the hardware and disk-map pages. A size or colour that one page alone uses (a bar's
// height, a dialog's width, the check mark's green) stays beside that page's drawing.
#pragma once

#include <array>
#include <cstdint>

#include <imgui.h>

namespace kovalith {

// A colour written as 0xRRGGBBAA, as an ImGui packed colour.
constexpr ImU32 rgba(uint32_t rrggbbaa) {
    return IM_COL32((rrggbbaa >> 24) & 0xFF, (rrggbbaa >> 16) & 0xFF, (rrggbbaa >> 8) & 0xFF, rrggbbaa & 0xFF);
}
inline ImVec4 rgba_vec(uint32_t rrggbbaa) { return ImGui::ColorConvertU32ToFloat4(rgba(rrggbbaa)); }

enum class FontFamily : uint8_t { Proportional, Monospace };

// A text style: a family at a size in points.
struct TextStyle {
    FontFamily family = FontFamily::Proportional;
    float size = 14.5f;
};

// The roles of the style's text-style table.
enum class TextRole : uint8_t { Heading, Body, Button, Small, Monospace };
inline constexpr int kTextRoles = 5;

// The colours a style is built from.
struct ColourSet {
    uint32_t panel_fill;
    uint32_t window_fill;
    uint32_t stroke;
    bool dark;
};

inline constexpr ColourSet kDarkColours{0x14151AFF, 0x1D1F26FF, 0x2C2F3AFF, true};
inline constexpr ColourSet kLightColours{0xF6F7FAFF, 0xFFFFFFFF, 0xE2E5ECFF, false};

// One style of the program: ImGui's own style plus what ImGui has no field for.
struct Theme {
    bool dark = true;
    ImGuiStyle style;
    std::array<TextStyle, kTextRoles> text_styles{};
    ImU32 panel_fill = 0;         // the central panel
    ImU32 window_fill = 0;        // windows, dialogs and the top, side and bottom bars
    ImU32 faint_fill = 0;         // striped rows and similar
    ImU32 sunken_fill = 0;        // text fields and other sunken areas
    ImU32 stroke = 0;             // windows, dialogs, separators and frames
    float stroke_width = 1.0f;
    ImU32 button_fill = 0;        // buttons at rest
    ImU32 button_hovered_fill = 0;
    ImU32 selection_fill = 0;     // selected text and items
    ImU32 selection_stroke = 0;
    float selection_stroke_width = 1.0f;
    ImU32 hyperlink = 0;
    float min_widget_height = 32.0f;

    const TextStyle& text(TextRole role) const { return text_styles[static_cast<int>(role)]; }
};

// Shared colours of the pages.
inline constexpr uint32_t kAccent = 0x4F6EF7FF;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kMessageRed = 0xE5484DFF;  // the message line of the app-lock page and dialog

// The terminal look of the hardware and disk-map pages, the same in both styles.
struct TerminalLook {
    static constexpr uint32_t frame_fill = 0x070B08FF;
    static constexpr uint32_t frame_border = 0x1E5C2BFF;
    static constexpr float frame_border_width = 1.0f;
    static constexpr float frame_radius = 12.0f;
    static constexpr uint32_t dim_green = 0x1F9E45FF;     // prompts, labels, status and detail lines
    static constexpr uint32_t bright_green = 0x39FF14FF;  // commands, names, values, progress, cursor
    static constexpr uint32_t button_text = 0x070B08FF;   // on the bright-green buttons
};

// The hardware page: its margin, line font and gaps.
struct HardwareLook {
    static constexpr float frame_margin = 20.0f;
    static constexpr float font_size = 14.0f;  // monospace, every line, the cursor and the button
    static constexpr float line_gap = 3.0f;
    static constexpr float button_gap = 14.0f;
    static constexpr uint32_t failure = 0xFF5050FF;
};

// The disk-map page: its margin, fonts, gaps and the tile palette.
struct DiskMapLook {
    static constexpr float frame_margin = 16.0f;
    static constexpr float font_size = 13.0f;       // monospace, every text unless said otherwise
    static constexpr float size_font_size = 11.5f;  // monospace, the size text of a tile
    static constexpr float field_height = 26.0f;
    static constexpr uint32_t field_fill = 0x101115FF;  // the path field, in both styles
    static constexpr uint32_t field_outline = TerminalLook::dim_green;
    static constexpr float header_gap = 6.0f;
    static constexpr float crumb_gap = 8.0f;
    static constexpr uint32_t failure = 0xE5484DFF;
    static constexpr uint32_t tile_name = 0xFFFFFFFF;
    static constexpr float tile_margin = 1.5f;
    static constexpr float tile_radius = 4.0f;
    static constexpr float tile_text_inset = 4.0f;
    static constexpr float tile_text_min_width = 50.0f;   // texts only on wider tiles
    static constexpr float tile_text_min_height = 34.0f;  // and on higher ones
    static constexpr float fill_hovered = 0.45f;
    static constexpr float fill_resting = 0.22f;
    static constexpr std::array<uint32_t, 8> tiles{0x39FF14FF, 0x00E5FFFF, 0xFF00AAFF, 0xFFD600FF,
                                                   0xFF7800FF, 0xAA5AFFFF, 0x3C8CFFFF, 0xFF4646FF};
};

// The colours the frame loop and the pages pick every frame from the style's dark flag.
struct Palette {
    ImU32 accent;
    ImU32 secondary_text;
    ImU32 central_fill;  // the style's panel fill
    ImU32 bar_fill;      // the style's window fill: top, side and bottom bars
    ImU32 bar_stroke;    // the style's stroke
    ImU32 card_fill;
    ImU32 card_border;
    ImU32 empty_check;     // the check mark of a category without rows
    ImU32 progress_track;  // the unfilled part of the clean's progress bar, under its white text
    float card_margin;
    float card_radius;
};

Palette palette(bool dark);

// Sets the program's values on `theme`, which starts from ImGui's default style of its kind:
// text sizes, spacings, the minimum widget height, fills, strokes, radii and the button, selection and
// link colours, taking the panel fill, window fill and stroke from `colours`.
void apply_style(Theme& theme, const ColourSet& colours);

// The program's dark and light styles, built from ImGui's own by apply_style.
struct ThemeSet {
    Theme dark;
    Theme light;
};
ThemeSet make_themes();

}  // namespace kovalith
