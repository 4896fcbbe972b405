// Baking of the interface fonts, of the fonts that draw what they lack, and of the emoji into the ImGui
// font atlas.
#include "fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "emoji.h"
#include "glyphs_in_use.h"
#include "platform/font_files.h"

namespace kovalith {

namespace {

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";
// Where the monochrome twins of the emoji are drawn from, in this order; an emoji none of them has is
// drawn as the silhouette of its colour glyph.
constexpr const char* kSymbolFamilies[] = {"DejaVu Sans", "Noto Sans Symbols2", "Noto Sans Symbols"};

struct SourceEmoji {
    ImWchar glyph;
    int width, height, pitch;
    std::vector<uint8_t> bgra;  // premultiplied, as FreeType gives colour glyphs
};

// Loads the emoji from the colour emoji font at its one bitmap strike; those the font lacks are left out.
std::vector<SourceEmoji> load_emoji_bitmaps(FT_Library library, const std::vector<NameEmoji>& wanted) {
    std::vector<SourceEmoji> out;
    const auto file = font_file("Noto Color Emoji");
    if (!file) return out;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file->c_str(), 0, &face) != 0) return out;
    if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
        for (const NameEmoji& e : wanted) {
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
    return out;
}

// An outline glyph rendered by FreeType, as coverage only.
struct OutlineGlyph {
    int width = 0, height = 0;
    int left = 0, top = 0;  // from the pen position to the bitmap's left edge, from the baseline up to its top
    float advance = 0;
    std::vector<uint8_t> alpha;
};

// The faces the monochrome twins come from, opened once.
class SymbolFaces {
public:
    explicit SymbolFaces(FT_Library library) {
        for (const char* family : kSymbolFamilies) {
            FT_Face face = nullptr;
            if (const auto file = font_file(family); file && FT_New_Face(library, file->c_str(), 0, &face) == 0)
                faces_.push_back(face);
        }
    }
    ~SymbolFaces() {
        for (FT_Face face : faces_) FT_Done_Face(face);
    }
    SymbolFaces(const SymbolFaces&) = delete;
    SymbolFaces& operator=(const SymbolFaces&) = delete;

    // `c` from the first face that has it, scaled as ImGui scales a font to `size` (its ascent to
    // descent spanning `size` pixels); nothing when no face has it.
    std::optional<OutlineGlyph> render(char32_t c, float size) const {
        for (FT_Face face : faces_) {
            if (FT_Get_Char_Index(face, c) == 0) continue;
            const double span = double(face->ascender) - double(face->descender);
            if (span <= 0) continue;
            const double em = size * face->units_per_EM / span;
            if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0 ||
                FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
            OutlineGlyph g{static_cast<int>(bm.width), static_cast<int>(bm.rows), slot->bitmap_left, slot->bitmap_top,
                           static_cast<float>(slot->advance.x) / 64.0f, {}};
            g.alpha.resize(static_cast<size_t>(g.width) * g.height);
            for (int row = 0; row < g.height; ++row) {
                const int from = bm.pitch < 0 ? g.height - 1 - row : row;
                std::memcpy(&g.alpha[static_cast<size_t>(row) * g.width],
                            bm.buffer + static_cast<ptrdiff_t>(from) * std::abs(bm.pitch), static_cast<size_t>(g.width));
            }
            return g;
        }
        return std::nullopt;
    }

private:
    std::vector<FT_Face> faces_;
};

// ImGui's ascent of `file` baked at `size`, as its stb_truetype builder rounds it; 0 when unreadable.
float baked_ascent(FT_Library library, const std::filesystem::path& file, float size) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) return 0;
    const double span = double(face->ascender) - double(face->descender);
    const float ascent = span > 0 ? std::floor(float(size * face->ascender / span) + 1.0f) : 0;
    FT_Done_Face(face);
    return ascent;
}

// The bytes of the font files, each read once and shared by all its sizes until the atlas is built.
class FontBytes {
public:
    std::vector<char>* get(const std::filesystem::path& file) {
        auto [it, added] = files_.try_emplace(file);
        if (added) {
            std::ifstream in(file, std::ios::binary);
            it->second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return it->second.empty() ? nullptr : &it->second;
    }

    // Whether `data` is the start of the bytes of one of the files.
    bool holds(const void* data) const {
        for (const auto& [file, content] : files_)
            if (!content.empty() && content.data() == data) return true;
        return false;
    }

private:
    std::map<std::filesystem::path, std::vector<char>> files_;
};

// A font family with the fallbacks for the characters in use that it lacks, ready to bake at any size.
struct FamilyFaces {
    std::vector<char>* bytes = nullptr;
    std::vector<ImWchar> ranges;  // pairs of first and last character, ending in 0
    struct Fallback {
        std::vector<char>* bytes;
        int index;
        std::vector<ImWchar> ranges;
    };
    std::vector<Fallback> fallbacks;
};

std::vector<ImWchar> built_ranges(ImFontGlyphRangesBuilder& builder) {
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    return std::vector<ImWchar>(ranges.begin(), ranges.end());
}

FamilyFaces family_faces(const char* family, FontWeight weight, const GlyphsInUse& in_use, FontBytes& bytes,
                         bool with_fallbacks) {
    FamilyFaces faces;
    const auto file = font_file(family, weight);
    if (!file || (faces.bytes = bytes.get(*file)) == nullptr) return faces;
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(kTextRanges);
    for (ImWchar c : in_use.text) builder.AddChar(c);
    faces.ranges = built_ranges(builder);
    if (!with_fallbacks) return faces;
    for (const FontCover& cover : fallback_fonts(family, {in_use.text.begin(), in_use.text.end()})) {
        std::vector<char>* data = bytes.get(cover.file);
        if (data == nullptr) continue;
        ImFontGlyphRangesBuilder chars;
        for (char32_t c : cover.chars) chars.AddChar(static_cast<ImWchar>(c));
        faces.fallbacks.push_back({data, cover.index, built_ranges(chars)});
    }
    return faces;
}

// Bakes the family at `size`: the family itself, then each fallback merged into it.
ImFont* add_family(ImFontAtlas& atlas, const FamilyFaces& faces, float size) {
    if (faces.bytes == nullptr) return nullptr;
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    // Marked as the atlas's own so that it takes the bytes without a copy of its own for every size; the
    // mark is taken back before the atlas frees anything (load_fonts), as the bytes belong to FontBytes.
    config.FontDataOwnedByAtlas = true;
    ImFont* font = atlas.AddFontFromMemoryTTF(faces.bytes->data(), static_cast<int>(faces.bytes->size()), size,
                                              &config, faces.ranges.data());
    if (font == nullptr) return nullptr;
    for (const FamilyFaces::Fallback& f : faces.fallbacks) {
        ImFontConfig merged = config;
        merged.MergeMode = true;
        merged.FontNo = f.index;
        atlas.AddFontFromMemoryTTF(f.bytes->data(), static_cast<int>(f.bytes->size()), size, &merged, f.ranges.data());
    }
    return font;
}

// A custom glyph waiting for its pixels once the atlas is packed: straight RGBA, row by row.
struct PlacedGlyph {
    int rect = 0;
    ImFont* font = nullptr;
    ImWchar glyph = 0;
    bool coloured = false;
    EmojiImage image;
};

// A colour emoji shrunk to the font's height: a coloured glyph, or with `silhouette` its shape in white,
// to take the text colour.
void place_emoji(ImFontAtlas& atlas, std::vector<PlacedGlyph>& placed, const BakedFont& f, const SourceEmoji& s,
                 ImWchar glyph, bool silhouette) {
    const int height = std::max(1, static_cast<int>(std::lround(f.size)));
    const int width = std::max(1, static_cast<int>(std::lround(double(s.width) * height / s.height)));
    EmojiImage image = shrink_emoji(s.bgra.data(), s.width, s.height, s.pitch, width, height);
    if (silhouette)
        for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 255;
    const float advance = width + std::round(f.size * 0.1f);
    const int rect =
        atlas.AddCustomRectFontGlyph(f.font, glyph, width, height, advance, ImVec2(std::round(f.size * 0.05f), 0.0f));
    placed.push_back({rect, f.font, glyph, !silhouette, std::move(image)});
}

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

ImFont* FontSet::get_bold(float size) const {
    for (const BakedFont& f : bold)
        if (f.size == size) return f.font;
    return get(FontFamily::Proportional, size);
}

FontSet load_fonts(ImFontAtlas& atlas) {
    atlas.Clear();
    FontSet set;
    set.fallback = atlas.AddFontDefault();
    atlas.TexDesiredWidth = 2048;
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;  // only the rows the glyphs fill, not the next power of two

    const GlyphsInUse in_use = glyphs_in_use();
    FontBytes bytes;
    const FamilyFaces sans = family_faces(kSans, FontWeight::Regular, in_use, bytes, true);
    const FamilyFaces mono = family_faces(kMono, FontWeight::Regular, in_use, bytes, true);
    const FamilyFaces bold = family_faces(kSans, FontWeight::Bold, in_use, bytes, false);
    for (float size : kProportionalSizes)
        if (ImFont* f = add_family(atlas, sans, size)) set.proportional.push_back({size, f});
    for (float size : kMonospaceSizes)
        if (ImFont* f = add_family(atlas, mono, size)) set.monospace.push_back({size, f});
    for (float size : kBoldSizes)
        if (ImFont* f = add_family(atlas, bold, size)) set.bold.push_back({size, f});

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    std::vector<PlacedGlyph> placed;
    if (library != nullptr) {
        // Every emoji at every size: shrunk to the font's height, registered as a custom glyph of that font.
        std::vector<NameEmoji> wanted;
        for (const EmojiGlyph& e : kEmoji) wanted.push_back({e.emoji, e.glyph});
        wanted.insert(wanted.end(), in_use.emoji.begin(), in_use.emoji.end());
        const std::vector<SourceEmoji> sources = load_emoji_bitmaps(library, wanted);
        for (const std::vector<BakedFont>* list : {&set.proportional, &set.monospace})
            for (const BakedFont& f : *list)
                for (const SourceEmoji& s : sources) place_emoji(atlas, placed, f, s, s.glyph, false);

        // The monochrome twins of the interface's emoji, at every size.
        const SymbolFaces symbols(library);
        const std::pair<const std::vector<BakedFont>*, const char*> families[] = {{&set.proportional, kSans},
                                                                                  {&set.monospace, kMono}};
        for (const auto& [list, family] : families) {
            const auto file = font_file(family);
            for (const BakedFont& f : *list) {
                const float ascent = file ? baked_ascent(library, *file, f.size) : std::round(f.size * 0.8f);
                for (const EmojiGlyph& e : kEmoji) {
                    const ImWchar twin = tinted_glyph(e);
                    if (const auto g = symbols.render(e.emoji, f.size)) {
                        EmojiImage image{g->width, g->height, std::vector<uint8_t>(g->alpha.size() * 4, 255)};
                        for (size_t i = 0; i < g->alpha.size(); ++i) image.rgba[i * 4 + 3] = g->alpha[i];
                        const int rect = atlas.AddCustomRectFontGlyph(f.font, twin, std::max(1, g->width),
                                                                      std::max(1, g->height), std::round(g->advance),
                                                                      ImVec2(float(g->left), ascent - float(g->top)));
                        placed.push_back({rect, f.font, twin, false, std::move(image)});
                    } else if (auto s = std::find_if(sources.begin(), sources.end(),
                                                     [&](const SourceEmoji& s) { return s.glyph == e.glyph; });
                               s != sources.end()) {
                        place_emoji(atlas, placed, f, *s, twin, true);
                    }
                }
            }
        }
    }
    if (library != nullptr) FT_Done_FreeType(library);  // after every face of it is done

    atlas.Build();
    unsigned char* pixels = nullptr;
    int tex_width = 0, tex_height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &tex_width, &tex_height);
    for (const PlacedGlyph& p : placed) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(p.rect);
        if (r == nullptr || !r->IsPacked()) continue;
        for (int y = 0; y < p.image.height && y < r->Height; ++y)
            std::memcpy(pixels + (static_cast<size_t>(r->Y + y) * tex_width + r->X) * 4,
                        &p.image.rgba[static_cast<size_t>(y) * p.image.width * 4],
                        static_cast<size_t>(std::min<int>(p.image.width, r->Width)) * 4);
        // Coloured glyphs keep their own colours instead of taking the text colour.
        if (!p.coloured) continue;
        if (auto* glyph = const_cast<ImFontGlyph*>(p.font->FindGlyphNoFallback(p.glyph))) {
            glyph->Colored = 1;
            ++set.emoji_glyphs;
        }
    }
    // The font files and the packing data are no longer needed; the baked glyphs and pixels stay. The
    // files' bytes are FontBytes's, freed with it.
    for (ImFontConfig& config : atlas.ConfigData)
        if (bytes.holds(config.FontData)) config.FontDataOwnedByAtlas = false;
    atlas.ClearInputData();
    return set;
}

}  // namespace kovalith
