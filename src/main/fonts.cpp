// Baking of the interface fonts, of the fonts that draw what they lack, and of the emoji into the ImGui
// font atlas.
#include "fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <utility>
#include <map>
#include <optional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H


#include "emoji.h"
#include "glyphs_in_use.h"
#include "imgui_internals.h"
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
std::vector<SourceEmoji> load_emoji_bitmaps(FT_Library library, const std::vector<EmojiGlyph>& wanted) {
    std::vector<SourceEmoji> out;
    const auto file = font_file("Noto Color Emoji");
    if (!file) return out;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file->c_str(), 0, &face) != 0) return out;
    if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
        for (const EmojiGlyph& e : wanted) {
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

// A font family's file, ready to bake at any size with the interface's characters.
struct FamilyFaces {
    std::vector<char>* bytes = nullptr;
};

FamilyFaces family_faces(const char* family, FontWeight weight, FontBytes& bytes) {
    FamilyFaces faces;
    if (const auto file = font_file(family, weight)) faces.bytes = bytes.get(*file);
    return faces;
}

// Bakes the family at `size` with the interface's characters; the others are added as texts bring them.
ImFont* add_family(ImFontAtlas& atlas, const FamilyFaces& faces, float size) {
    if (faces.bytes == nullptr) return nullptr;
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    // Marked as the atlas's own so that it takes the bytes without a copy of its own for every size; the
    // mark is taken back before the atlas frees anything (load_fonts), as the bytes belong to FontBytes.
    config.FontDataOwnedByAtlas = true;
    return atlas.AddFontFromMemoryTTF(faces.bytes->data(), static_cast<int>(faces.bytes->size()), size, &config,
                                      kTextRanges);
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

// ---- Glyphs added to the built atlas as texts bring new characters.

constexpr int kMaxTextureHeight = 16384;  // what OpenGL renderers take at the least
constexpr int kFirstReserve = 512;        // free rows given to a new atlas for the glyphs still to come
constexpr int kPadding = 1;

// One outline face a family draws characters from, with the size of its em at a font size of 1.
struct ScaledFace {
    FT_Face face = nullptr;
    double em_per_size = 0;
};

// A family's own face and its fallbacks, and the fonts baked from it.
struct LiveFamily {
    const char* name = nullptr;       // asked of the system's font fallback
    ScaledFace own;
    double cap_per_size = 0;          // the family's cap height at a font size of 1
    std::deque<ScaledFace> fallbacks;  // stays where it is as more are opened
    std::vector<std::pair<std::filesystem::path, int>> fallback_files;
    std::vector<BakedFont> fonts;
};

// The height in font units that stands as high as the capitals of the interface font: that of "H" when
// the font has Latin, of the Thai letter ko kai (U+0E01) for a Thai font, which has no capitals, else the
// font's own cap-height figure; 0 when none is known.
double cap_units(FT_Face face) {
    for (const FT_ULong reference : {FT_ULong('H'), FT_ULong(0x0E01)})
        if (FT_Get_Char_Index(face, reference) != 0 && FT_Load_Char(face, reference, FT_LOAD_NO_SCALE) == 0)
            return static_cast<double>(face->glyph->metrics.horiBearingY);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight > 0)
        return os2->sCapHeight;
    return 0;
}

class LiveAtlas {
public:
    LiveAtlas(ImFontAtlas& atlas, const FontSet& set) : atlas_(atlas) {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        families_[0].name = kSans;
        families_[0].fonts = set.proportional;
        families_[1].name = kMono;
        families_[1].fonts = set.monospace;
        families_[2].name = kSans;  // bold takes the regular fallbacks
        families_[2].fonts = set.bold;
        open_own(families_[0], kSans, FontWeight::Regular);
        open_own(families_[1], kMono, FontWeight::Regular);
        open_own(families_[2], kSans, FontWeight::Bold);
        emoji_fonts_ = set.proportional;
        emoji_fonts_.insert(emoji_fonts_.end(), set.monospace.begin(), set.monospace.end());
        if (library_ != nullptr)
            if (const auto file = font_file("Noto Color Emoji"))
                if (FT_New_Face(library_, file->c_str(), 0, &emoji_face_) != 0 || emoji_face_->num_fixed_sizes == 0 ||
                    FT_Select_Size(emoji_face_, 0) != 0) {
                    if (emoji_face_ != nullptr) FT_Done_Face(emoji_face_);
                    emoji_face_ = nullptr;
                }
        shelf_y_ = atlas_.TexHeight;
    }
    ~LiveAtlas() {
        for (LiveFamily& family : families_) {
            if (family.own.face != nullptr) FT_Done_Face(family.own.face);
        }
        for (FT_Face face : opened_) FT_Done_Face(face);
        if (emoji_face_ != nullptr) FT_Done_Face(emoji_face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    LiveAtlas(const LiveAtlas&) = delete;
    LiveAtlas& operator=(const LiveAtlas&) = delete;

    ImFontAtlas& atlas() { return atlas_; }

    // Takes the characters to add; they wait until `add` has made all of their glyphs.
    void take(GlyphsInUse glyphs) {
        waiting_.text.insert(waiting_.text.end(), glyphs.text.begin(), glyphs.text.end());
        for (NameEmoji& e : glyphs.emoji) waiting_.emoji.push_back(std::move(e));
    }
    bool waiting() const { return !waiting_.text.empty() || !waiting_.emoji.empty(); }

    // Makes the glyphs of the waiting characters in every baked font; with `may_grow` the texture grows
    // when its free rows run out, else what does not fit waits. Returns the colour glyphs made.
    int add(bool may_grow) {
        if (library_ == nullptr || !waiting()) return 0;
        std::vector<ImFont*> touched;
        std::vector<ImWchar> text_left;
        for (LiveFamily& family : families_) add_text(family, may_grow, touched, text_left);
        std::sort(text_left.begin(), text_left.end());
        text_left.erase(std::unique(text_left.begin(), text_left.end()), text_left.end());
        int coloured = 0;
        std::vector<NameEmoji> emoji_left;
        for (NameEmoji& e : waiting_.emoji) {
            const int made = add_emoji(e, may_grow, touched);
            if (made < 0)
                emoji_left.push_back(std::move(e));
            else
                coloured += made;
        }
        waiting_ = {std::move(text_left), std::move(emoji_left)};
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (ImFont* font : touched) font->BuildLookupTable();
        return coloured;
    }

    // Grows the texture ahead when fewer than kFirstReserve / 2 rows are left free, so that the glyphs a
    // frame brings while it is drawn find room.
    void keep_room() {
        if (atlas_.TexHeight - (shelf_y_ + shelf_height_) < kFirstReserve / 2) grow(shelf_y_ + shelf_height_ + kFirstReserve);
    }

    // The texture rows changed since the last call, and whether the texture was made anew (grown).
    TextureChange take_change() { return std::exchange(change_, {}); }

private:
    void open_own(LiveFamily& family, const char* name, FontWeight weight) {
        if (library_ == nullptr) return;
        const auto file = font_file(name, weight);
        FT_Face face = nullptr;
        if (!file || FT_New_Face(library_, file->c_str(), 0, &face) != 0) return;
        const double span = double(face->ascender) - double(face->descender);
        if (span <= 0) {
            FT_Done_Face(face);
            return;
        }
        family.own = {face, face->units_per_EM / span};
        family.cap_per_size = cap_units(face) / span;
    }

    // A fallback face sized so that its capitals stand as high as the family's own (as ImGui would scale
    // it when neither says how high they are), between three quarters of the family's em and 1.4 times it.
    ScaledFace scaled_fallback(const LiveFamily& family, FT_Face face) const {
        const double own_em = family.own.face != nullptr ? family.own.em_per_size : 0.86;
        double em = own_em;
        if (const double cap = cap_units(face); cap > 0 && family.cap_per_size > 0)
            em = family.cap_per_size * face->units_per_EM / cap;
        return {face, std::clamp(em, own_em * 0.75, own_em * 1.4)};
    }

    // The face of `family` that draws `c`: its own, one of its fallbacks, a fallback another family opened
    // already (asking the system costs more than all the rendering), or the fallback the system names for
    // it, opened now; null when no outline font has it.
    const ScaledFace* face_for(LiveFamily& family, char32_t c) {
        if (family.own.face != nullptr && FT_Get_Char_Index(family.own.face, c) != 0) return &family.own;
        for (const ScaledFace& f : family.fallbacks)
            if (FT_Get_Char_Index(f.face, c) != 0) return &f;
        for (const LiveFamily& other : families_)
            for (const ScaledFace& f : other.fallbacks)
                if (&other != &family && FT_Get_Char_Index(f.face, c) != 0) {
                    family.fallbacks.push_back(scaled_fallback(family, f.face));
                    return &family.fallbacks.back();
                }
        for (const FontCover& cover : fallback_fonts(family.name, {c})) {
            const auto key = std::make_pair(cover.file, cover.index);
            if (std::find(family.fallback_files.begin(), family.fallback_files.end(), key) != family.fallback_files.end())
                continue;
            FT_Face face = nullptr;
            if (FT_New_Face(library_, cover.file.c_str(), cover.index, &face) != 0) continue;
            opened_.push_back(face);
            family.fallback_files.push_back(key);
            family.fallbacks.push_back(scaled_fallback(family, face));
            if (FT_Get_Char_Index(face, c) != 0) return &family.fallbacks.back();
        }
        return nullptr;
    }

    void add_text(LiveFamily& family, bool may_grow, std::vector<ImFont*>& touched, std::vector<ImWchar>& left) {
        if (family.fonts.empty() || waiting_.text.empty()) return;
        // Characters by face; those no face has get no glyph and are drawn as U+FFFD.
        std::vector<std::pair<const ScaledFace*, std::vector<ImWchar>>> by_face;
        for (ImWchar c : waiting_.text) {
            const ScaledFace* face = face_for(family, c);
            if (face == nullptr) continue;
            auto it = std::find_if(by_face.begin(), by_face.end(), [&](const auto& g) { return g.first == face; });
            if (it == by_face.end()) it = by_face.insert(by_face.end(), {face, {}});
            it->second.push_back(c);
        }
        for (const BakedFont& baked : family.fonts) {
            bool added = false;
            for (const auto& [face, chars] : by_face) {
                if (FT_Set_Char_Size(face->face, 0, static_cast<FT_F26Dot6>(std::lround(face->em_per_size * baked.size * 64)),
                                     72, 72) != 0)
                    continue;
                for (ImWchar c : chars) {
                    if (baked.font->FindGlyphNoFallback(c) != nullptr) continue;
                    if (!add_outline_glyph(baked, face->face, c, may_grow))
                        left.push_back(c);
                    else
                        added = true;
                }
            }
            if (added) touched.push_back(baked.font);
        }
    }

    bool add_outline_glyph(const BakedFont& baked, FT_Face face, ImWchar c, bool may_grow) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return true;  // unreadable: none
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const int width = static_cast<int>(bm.width), height = static_cast<int>(bm.rows);
        const float advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
        const float baseline = std::round(baked.font->Ascent);
        if (width == 0 || height == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
            baked.font->AddGlyph(nullptr, c, 0, 0, 0, 0, 0, 0, 0, 0, advance);
            return true;
        }
        int x = 0, y = 0;
        if (!place(width, height, may_grow, x, y)) return false;
        for (int row = 0; row < height; ++row) {
            const int from = bm.pitch < 0 ? height - 1 - row : row;
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(from) * std::abs(bm.pitch);
            uint32_t* dst = atlas_.TexPixelsRGBA32 + static_cast<size_t>(y + row) * atlas_.TexWidth + x;
            for (int k = 0; k < width; ++k) dst[k] = IM_COL32(255, 255, 255, src[k]);
        }
        const float x0 = static_cast<float>(slot->bitmap_left), y0 = baseline - static_cast<float>(slot->bitmap_top);
        baked.font->AddGlyph(nullptr, c, x0, y0, x0 + width, y0 + height, x * atlas_.TexUvScale.x,
                             y * atlas_.TexUvScale.y, (x + width) * atlas_.TexUvScale.x,
                             (y + height) * atlas_.TexUvScale.y, advance);
        return true;
    }

    // -1 when it did not fit, else the colour glyphs made (0 when the font lacks the emoji).
    int add_emoji(const NameEmoji& e, bool may_grow, std::vector<ImFont*>& touched) {
        if (emoji_face_ == nullptr || e.sequence.empty()) return 0;
        const FT_UInt index = e.font_glyph != 0 ? e.font_glyph : FT_Get_Char_Index(emoji_face_, e.sequence[0]);
        if (index == 0 || FT_Load_Glyph(emoji_face_, index, FT_LOAD_COLOR) != 0) return 0;
        const FT_Bitmap& bm = emoji_face_->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return 0;
        const int pitch = std::abs(bm.pitch);
        std::vector<uint8_t> bgra(static_cast<size_t>(pitch) * bm.rows);
        for (unsigned row = 0; row < bm.rows; ++row) {
            const unsigned from = bm.pitch < 0 ? bm.rows - 1 - row : row;
            std::memcpy(&bgra[static_cast<size_t>(row) * pitch], bm.buffer + static_cast<size_t>(from) * pitch, pitch);
        }
        int made = 0;
        bool all = true;
        for (const BakedFont& f : emoji_fonts_) {
            if (f.font->FindGlyphNoFallback(e.glyph) != nullptr) continue;
            const int height = std::max(1, static_cast<int>(std::lround(f.size)));
            const int width = std::max(1, static_cast<int>(std::lround(double(bm.width) * height / bm.rows)));
            int x = 0, y = 0;
            if (!place(width, height, may_grow, x, y)) {
                all = false;
                continue;
            }
            const EmojiImage image = shrink_emoji(bgra.data(), static_cast<int>(bm.width), static_cast<int>(bm.rows),
                                                  pitch, width, height);
            for (int row = 0; row < height; ++row)
                std::memcpy(atlas_.TexPixelsRGBA32 + static_cast<size_t>(y + row) * atlas_.TexWidth + x,
                            &image.rgba[static_cast<size_t>(row) * width * 4], static_cast<size_t>(width) * 4);
            const float x0 = std::round(f.size * 0.05f);
            f.font->AddGlyph(nullptr, e.glyph, x0, 0, x0 + width, static_cast<float>(height), x * atlas_.TexUvScale.x,
                             y * atlas_.TexUvScale.y, (x + width) * atlas_.TexUvScale.x,
                             (y + height) * atlas_.TexUvScale.y, width + std::round(f.size * 0.1f));
            f.font->Glyphs.back().Colored = 1;
            touched.push_back(f.font);
            ++made;
        }
        return all ? made : -1;
    }

    // A free spot of `width` by `height` pixels on the shelves below the built glyphs.
    bool place(int width, int height, bool may_grow, int& x, int& y) {
        if (width + 2 * kPadding > atlas_.TexWidth) return false;
        if (shelf_x_ + width + kPadding > atlas_.TexWidth) {
            shelf_y_ += shelf_height_ + kPadding;
            shelf_x_ = 0;
            shelf_height_ = 0;
        }
        const int bottom = shelf_y_ + kPadding + height;
        if (bottom > atlas_.TexHeight && (!may_grow || !grow(bottom))) return false;
        x = shelf_x_ + kPadding;
        y = shelf_y_ + kPadding;
        shelf_x_ += width + kPadding;
        shelf_height_ = std::max(shelf_height_, height);
        change_.top = std::min(change_.top, y);
        change_.bottom = std::max(change_.bottom, y + height);
        return true;
    }

    // Makes the texture at least `rows` high, and half again as high as it was: the pixels stay, the new
    // rows are cleared and every texture coordinate of the atlas scaled to the new height.
    bool grow(int rows) {
        const int old_height = atlas_.TexHeight;
        int height = std::max(rows, old_height + std::max(old_height / 2, kFirstReserve));
        height = std::min(height, kMaxTextureHeight);
        if (height < rows || atlas_.TexPixelsRGBA32 == nullptr) return false;
        const size_t old_size = static_cast<size_t>(atlas_.TexWidth) * old_height;
        const size_t new_size = static_cast<size_t>(atlas_.TexWidth) * height;
        // ImGui allocates with malloc (the program sets no allocator of its own), so the texture grows in
        // place: a texture of tens of megabytes is remapped rather than copied page by page, which took
        // most of the frame that brought the glyphs.
        auto* pixels = static_cast<unsigned int*>(std::realloc(atlas_.TexPixelsRGBA32, new_size * 4));
        if (pixels == nullptr) return false;  // the old texture is still there
        std::memset(pixels + old_size, 0, (new_size - old_size) * 4);
        atlas_.TexPixelsRGBA32 = pixels;
        const float k = static_cast<float>(old_height) / static_cast<float>(height);
        atlas_.TexHeight = height;
        atlas_.TexUvScale = ImVec2(1.0f / static_cast<float>(atlas_.TexWidth), 1.0f / static_cast<float>(height));
        atlas_.TexUvWhitePixel.y *= k;
        for (ImVec4& uv : atlas_.TexUvLines) {
            uv.y *= k;
            uv.w *= k;
        }
        for (ImFont* font : atlas_.Fonts)
            for (ImFontGlyph& g : font->Glyphs) {
                g.V0 *= k;
                g.V1 *= k;
            }
        // The frame's drawing takes the white pixel from the shared data, set when a font is pushed.
        if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().Fonts == &atlas_)
            set_white_pixel(atlas_.TexUvWhitePixel);
        change_.remade = true;
        return true;
    }

    ImFontAtlas& atlas_;
    FT_Library library_ = nullptr;
    std::array<LiveFamily, 3> families_;
    std::vector<FT_Face> opened_;  // the fallback faces, which the families share
    std::vector<BakedFont> emoji_fonts_;
    FT_Face emoji_face_ = nullptr;
    GlyphsInUse waiting_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
    TextureChange change_;
};

// The atlas of the current ImGui context while load_fonts has built it; gone with the context.
std::unique_ptr<LiveAtlas>& live_atlas() {
    static std::unique_ptr<LiveAtlas> live;
    return live;
}

int growth_allowed = 0;  // > 0: new glyphs may grow the texture (nothing of the frame is drawn yet)

void make_glyphs_now() {
    LiveAtlas* live = live_atlas().get();
    if (live == nullptr || ImGui::GetCurrentContext() == nullptr || ImGui::GetIO().Fonts != &live->atlas()) return;
    live->take(take_new_glyphs());
    live->add(growth_allowed > 0);
    if (growth_allowed > 0) live->keep_room();
}

void on_new_frame() {
    ++growth_allowed;
    make_glyphs_now();
    --growth_allowed;
}

void on_shutdown() {
    set_glyph_maker({});
    live_atlas().reset();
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

    // A new atlas: the one before it is gone, and with it what was added to it.
    if (live_atlas() && &live_atlas()->atlas() == &atlas) {
        set_glyph_maker({});
        live_atlas().reset();
    }
    FontBytes bytes;
    const FamilyFaces sans = family_faces(kSans, FontWeight::Regular, bytes);
    const FamilyFaces mono = family_faces(kMono, FontWeight::Regular, bytes);
    const FamilyFaces bold = family_faces(kSans, FontWeight::Bold, bytes);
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
        // The interface's emoji at every size: shrunk to the font's height, registered as a custom glyph of
        // that font.
        const std::vector<SourceEmoji> sources = load_emoji_bitmaps(library, {kEmoji.begin(), kEmoji.end()});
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

    // Room below the built glyphs for those the texts bring, and the glyphs of every character brought so
    // far. The atlas of the current ImGui context then takes new characters as texts bring them, at the
    // start of each frame and while the frame runs (glyphs_in_use.h), until the context ends.
    auto live = std::make_unique<LiveAtlas>(atlas, set);
    live->take(glyphs_in_use());
    set.emoji_glyphs += live->add(true);
    live->keep_room();
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().Fonts == &atlas) {
        live->take_change();
        live_atlas() = std::move(live);
        set_glyph_maker(make_glyphs_now);
        on_context_frames(&on_new_frame, &on_shutdown);
    }
    return set;
}

AtlasGrowth::AtlasGrowth() { ++growth_allowed; }
AtlasGrowth::~AtlasGrowth() { --growth_allowed; }

TextureChange take_texture_change() {
    LiveAtlas* live = live_atlas().get();
    return live != nullptr ? live->take_change() : TextureChange{};
}

bool glyphs_waiting() {
    const LiveAtlas* live = live_atlas().get();
    return glyphs_changed() || (live != nullptr && live->waiting());
}

}  // namespace kovalith
