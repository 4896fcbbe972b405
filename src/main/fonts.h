// The fonts of the interface: DejaVu Sans and DejaVu Sans Mono baked at every size the pages use, with the
// colour emoji as custom glyphs of each.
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

struct BakedFont {
    float size = 0;
    ImFont* font = nullptr;
};

// The baked fonts of one atlas.
struct FontSet {
    std::vector<BakedFont> proportional;
    std::vector<BakedFont> monospace;
    ImFont* fallback = nullptr;  // ImGui's built-in font, when a family is not installed
    int emoji_glyphs = 0;        // colour glyphs placed in the atlas, over all fonts

    // The font of `family` baked nearest to `size`; the fallback when the family is not installed.
    ImFont* get(FontFamily family, float size) const;
    ImFont* get(const TextStyle& style) const { return get(style.family, style.size); }
};

// Adds the fonts and the emoji glyphs to `atlas` and builds it, ready for the renderer to upload. A font
// that is not installed leaves ImGui's built-in font in its place; a missing emoji font leaves emoji out.
FontSet load_fonts(ImFontAtlas& atlas);

}  // namespace kovalith
