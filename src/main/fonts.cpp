// Baking of the interface fonts and of the colour emoji into the ImGui font atlas.
#include "fonts.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "emoji.h"
#include "platform/font_files.h"

namespace kovalith {

namespace {

// Basic Latin, Latin-1, Latin Extended-A (the Turkish letters) and the punctuation, arrows, mathematical
// signs and box drawing the texts use. No emoji ranges: DejaVu's monochrome ✔ ▶ ☑ ⬇ would win over them.
constexpr ImWchar kTextRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2190, 0x2193, 0x2212, 0x2212,
    0x2264, 0x2265, 0x2308, 0x230B, 0x2500, 0x257F, 0x2580, 0x259F, 0xFFFD, 0xFFFD, 0,
};

struct SourceEmoji {
    ImWchar glyph;
    int width, height, pitch;
    std::vector<uint8_t> bgra;  // premultiplied, as FreeType gives colour glyphs
};

// Loads every emoji of the interface from the colour emoji font at its one bitmap strike.
std::vector<SourceEmoji> load_emoji_bitmaps() {
    std::vector<SourceEmoji> out;
    const auto file = font_file("Noto Color Emoji");
    if (!file) return out;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return out;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file->c_str(), 0, &face) == 0) {
        if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
            for (const EmojiGlyph& e : kEmoji) {
                const FT_UInt index = FT_Get_Char_Index(face, e.emoji);
                if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) continue;
                const FT_Bitmap& bm = face->glyph->bitmap;
                if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) continue;
                const int pitch = std::abs(bm.pitch);
                SourceEmoji s{e.glyph, static_cast<int>(bm.width), static_cast<int>(bm.rows), pitch,
                              std::vector<uint8_t>(static_cast<size_t>(pitch) * bm.rows)};
                for (unsigned row = 0; row < bm.rows; ++row) {
                    // A negative pitch stores the rows bottom up.
                    const unsigned from = bm.pitch < 0 ? bm.rows - 1 - row : row;
                    std::memcpy(&s.bgra[static_cast<size_t>(row) * pitch], bm.buffer + static_cast<size_t>(from) * pitch,
                                pitch);
                }
                out.push_back(std::move(s));
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

struct PlacedEmoji {
    int rect = 0;
    ImFont* font = nullptr;
    ImWchar glyph = 0;
    EmojiImage image;
};

}  // namespace

ImFont* FontSet::get(FontFamily family, float size) const {
    const std::vector<BakedFont>& list = family == FontFamily::Monospace ? monospace : proportional;
    ImFont* best = fallback;
    float distance = 1e9f;
    for (const BakedFont& f : list) {
        if (std::fabs(f.size - size) < distance) {
            distance = std::fabs(f.size - size);
            best = f.font;
        }
    }
    return best;
}

FontSet load_fonts(ImFontAtlas& atlas) {
    FontSet set;
    set.fallback = atlas.AddFontDefault();
    atlas.TexDesiredWidth = 2048;

    const std::optional<std::filesystem::path> sans = font_file("DejaVu Sans");
    const std::optional<std::filesystem::path> mono = font_file("DejaVu Sans Mono");
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    if (sans)
        for (float size : kProportionalSizes)
            if (ImFont* f = atlas.AddFontFromFileTTF(sans->c_str(), size, &config, kTextRanges))
                set.proportional.push_back({size, f});
    if (mono)
        for (float size : kMonospaceSizes)
            if (ImFont* f = atlas.AddFontFromFileTTF(mono->c_str(), size, &config, kTextRanges))
                set.monospace.push_back({size, f});

    // Every emoji at every size: shrunk to the font's height, registered as a custom glyph of that font.
    const std::vector<SourceEmoji> sources = load_emoji_bitmaps();
    std::vector<PlacedEmoji> placed;
    for (const std::vector<BakedFont>* list : {&set.proportional, &set.monospace}) {
        for (const BakedFont& f : *list) {
            for (const SourceEmoji& s : sources) {
                const int height = std::max(1, static_cast<int>(std::lround(f.size)));
                const int width = std::max(1, static_cast<int>(std::lround(double(s.width) * height / s.height)));
                EmojiImage image = shrink_emoji(s.bgra.data(), s.width, s.height, s.pitch, width, height);
                const float advance = width + std::round(f.size * 0.1f);
                const int rect = atlas.AddCustomRectFontGlyph(f.font, s.glyph, width, height, advance,
                                                              ImVec2(std::round(f.size * 0.05f), 0.0f));
                placed.push_back({rect, f.font, s.glyph, std::move(image)});
            }
        }
    }

    atlas.Build();
    unsigned char* pixels = nullptr;
    int tex_width = 0, tex_height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &tex_width, &tex_height);
    for (const PlacedEmoji& p : placed) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(p.rect);
        if (r == nullptr || !r->IsPacked()) continue;
        for (int y = 0; y < p.image.height; ++y)
            std::memcpy(pixels + (static_cast<size_t>(r->Y + y) * tex_width + r->X) * 4,
                        &p.image.rgba[static_cast<size_t>(y) * p.image.width * 4],
                        static_cast<size_t>(p.image.width) * 4);
        // Colored glyphs keep their own colours instead of taking the text colour.
        if (auto* glyph = const_cast<ImFontGlyph*>(p.font->FindGlyphNoFallback(p.glyph))) {
            glyph->Colored = 1;
            ++set.emoji_glyphs;
        }
    }
    return set;
}

}  // namespace kovalith
