// The characters that the shown texts bring: the font atlas holds the interface's own characters from
// the start and the others (names in other scripts, emoji in names) once a text has brought them.
#pragma once

#include <string_view>
#include <vector>

#include <imgui.h>

namespace kovalith {

// Basic Latin, Latin-1, Latin Extended-A (the Turkish letters) and the punctuation, arrows, mathematical
// signs and box drawing of the interface texts: always in the atlas. No emoji ranges: the emoji are
// glyphs of their own, which a font's monochrome ✔ ▶ ☑ ⬇ must not replace.
inline constexpr ImWchar kTextRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2190, 0x2193, 0x2212, 0x2212,
    0x2264, 0x2265, 0x2308, 0x230B, 0x2500, 0x257F, 0x2580, 0x259F, 0xFFFD, 0xFFFD, 0,
};

// First private-use glyph given to an emoji above U+FFFF that the interface texts do not use, and the
// end of that range.
inline constexpr ImWchar kFirstNameEmojiGlyph = 0xE100;
inline constexpr ImWchar kNameEmojiGlyphEnd = 0xE800;

// An emoji above U+FFFF seen in a text and the private-use glyph it is drawn with.
struct NameEmoji {
    char32_t emoji;
    ImWchar glyph;
};

// Everything the texts have brought beyond kTextRanges and the interface's own emoji.
struct GlyphsInUse {
    std::vector<ImWchar> text;     // characters up to U+FFFF, ascending
    std::vector<NameEmoji> emoji;  // in the order they were seen
};

// Records the character `c` of a text to be drawn. Returns the glyph code to draw it with: `c` itself up
// to U+FFFF; above it, the private-use glyph of the emoji (U+FFFD once that range is used up).
ImWchar use_character(char32_t c);

// Records every character of the UTF-8 text, as `remap` does, for text the toolkit draws as it is (the
// text of an input field).
void glyphs_in_text(std::string_view text);

// Whether a character has been recorded that the last `glyphs_in_use` did not give.
bool glyphs_changed();

// Every character recorded so far; clears `glyphs_changed`.
GlyphsInUse glyphs_in_use();

}  // namespace kovalith
