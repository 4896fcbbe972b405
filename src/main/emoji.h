// The colour emoji of the interface texts: which ones exist, the glyph each is drawn with, and the text
// mapping that ImGui's 16-bit glyph codes need.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace kovalith {

struct EmojiGlyph {
    char32_t emoji;  // the code point in the texts
    ImWchar glyph;   // the glyph code in the font atlas: the emoji itself when it fits 16 bits, else private use
};

// Every emoji the interface texts use. Those above U+FFFF are drawn from private-use glyphs from U+E000.
inline constexpr std::array<EmojiGlyph, 14> kEmoji{{
    {U'\u25B6', 0x25B6},     // ▶
    {U'\u2611', 0x2611},     // ☑
    {U'\u2714', 0x2714},     // ✔
    {U'\u2728', 0x2728},     // ✨
    {U'\u2B07', 0x2B07},     // ⬇
    {U'\U0001F4C2', 0xE000},  // 📂
    {U'\U0001F4CA', 0xE001},  // 📊
    {U'\U0001F4CB', 0xE002},  // 📋
    {U'\U0001F4E6', 0xE003},  // 📦
    {U'\U0001F50D', 0xE004},  // 🔍
    {U'\U0001F512', 0xE005},  // 🔒
    {U'\U0001F5A5', 0xE006},  // 🖥
    {U'\U0001F5D1', 0xE007},  // 🗑
    {U'\U0001F5FA', 0xE008},  // 🗺
}};

// The text as ImGui is to draw it, line by line: emoji sequences that the colour emoji font draws as one
// glyph (joined emoji, flags, skin tones, keycaps) and every emoji above U+FFFF become their private-use
// glyphs (the interface's own from U+E000, any other from kFirstNameEmojiGlyph); the emoji presentation
// selector, joiners and direction marks are dropped; each line is put in its visual order with Arabic
// letters joined (text_order.h); ill-formed bytes become U+FFFD. Every character is recorded, and its
// glyph made before this returns when it is called on the UI thread (glyphs_in_use.h). Not to be applied
// twice to a right-to-left text: cut a text in its logical order, then remap the piece.
std::string remap(std::string_view text);

// First of the monochrome twins of kEmoji, in the order of kEmoji: drawn in the text colour instead of
// their own colours.
inline constexpr ImWchar kFirstTintedGlyph = 0xE800;

// The monochrome twin of one of kEmoji.
ImWchar tinted_glyph(const EmojiGlyph& emoji);

// As `remap`, with the interface's own emoji drawn as their monochrome twins, for texts whose emoji take
// the text colour (the selected sidebar icon, the ▶ of a green button).
std::string remap_tinted(std::string_view text);

// An emoji image shrunk to a font size: straight (not premultiplied) RGBA, row by row from the top.
struct EmojiImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Shrinks a premultiplied BGRA bitmap (FreeType's colour glyphs; `pitch` bytes per row) to width by height
// by averaging the covered area in premultiplied form, then un-premultiplies so that a renderer blending
// straight alpha shows the original colours.
EmojiImage shrink_emoji(const uint8_t* bgra, int src_width, int src_height, int pitch, int width, int height);

}  // namespace kovalith
