// The fonts of the interface: DejaVu Sans and DejaVu Sans Mono baked at every size the pages use, each with
// the installed fonts that draw the characters in use it lacks merged in, and the colour emoji as custom
// glyphs of each; DejaVu Sans Bold for the emphasised lines.
#pragma once

#include <array>
#include <vector>

#include <imgui.h>

#include "theme.h"

namespace kovalith {

// Sizes in points at which each family is baked.
inline constexpr std::array<float, 13> kProportionalSizes{11.5f, 12.0f, 13.0f, 14.0f, 14.5f, 15.0f, 17.0f,
                                                          19.0f, 20.0f, 22.0f, 26.0f, 44.0f, 56.0f};
inline constexpr std::array<float, 4> kMonospaceSizes{11.5f, 13.0f, 13.5f, 14.0f};
inline constexpr std::array<float, 1> kBoldSizes{14.5f};

struct BakedFont {
    float size = 0;
    ImFont* font = nullptr;
};

// The baked fonts of one atlas.
struct FontSet {
    std::vector<BakedFont> proportional;
    std::vector<BakedFont> monospace;
    std::vector<BakedFont> bold;  // DejaVu Sans Bold at kBoldSizes, with the interface's characters
    ImFont* fallback = nullptr;  // ImGui's built-in font, when a family is not installed
    int emoji_glyphs = 0;        // colour glyphs placed in the atlas, over all fonts

    // The font of `family` baked nearest to `size`; the fallback when the family is not installed.
    ImFont* get(FontFamily family, float size) const;
    ImFont* get(const TextStyle& style) const { return get(style.family, style.size); }
    // The bold font baked at `size`; the regular one when bold is not installed or not baked at it.
    ImFont* get_bold(float size) const;
};

// Clears `atlas`, adds the fonts and the emoji glyphs for the interface's characters and those the texts
// have brought so far (glyphs_in_use.h), and builds it, ready for the renderer to upload. A font that is
// not installed leaves ImGui's built-in font in its place; a missing emoji font leaves emoji out; a
// character no installed font has is drawn as U+FFFD. Every ImFont of an earlier build is gone after it.
//
// When `atlas` is the current ImGui context's, it then stays open for new characters until the context
// ends: each character a text brings (through `remap`) gets its glyphs in every baked font before the
// text is measured or drawn, rendered with FreeType into free rows of the texture; a character the family
// lacks comes from the system's fallback font for it, sized to the family's cap height. Nothing is baked
// again. Glyphs that do not fit while a frame is being drawn wait for the start of the next frame, when
// the texture may grow (or inside an AtlasGrowth).
FontSet load_fonts(ImFontAtlas& atlas);

// While one lives, new glyphs may grow the texture: for code that runs in a frame before anything of it
// is drawn (applying a scan message).
struct AtlasGrowth {
    AtlasGrowth();
    ~AtlasGrowth();
    AtlasGrowth(const AtlasGrowth&) = delete;
    AtlasGrowth& operator=(const AtlasGrowth&) = delete;
};

// What changed in the texture pixels since the last call: rows [top, bottom) got new glyphs, or, when
// `remade`, the texture grew and must be made again from all its pixels.
struct TextureChange {
    bool remade = false;
    int top = 1 << 30;
    int bottom = 0;
    bool rows_changed() const { return bottom > top; }
};
TextureChange take_texture_change();

// Whether characters wait for their glyphs (a frame should follow, whose start makes them).
bool glyphs_waiting();

}  // namespace kovalith
