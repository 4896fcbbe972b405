// The characters that the shown texts bring: the font atlas holds the interface's own characters from
// the start and the others (names in other scripts, emoji and emoji sequences in names) from the moment a
// text has brought them, before that text is drawn.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "scan/records.h"

namespace kovalith {

// Basic Latin, Latin-1, Latin Extended-A (the Turkish letters) and the punctuation, arrows, mathematical
// signs and box drawing of the interface texts: always in the atlas. No emoji ranges: the emoji are
// glyphs of their own, which a font's monochrome ✔ ▶ ☑ ⬇ must not replace.
inline constexpr ImWchar kTextRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2190, 0x2193, 0x2212, 0x2212,
    0x2264, 0x2265, 0x2308, 0x230B, 0x2500, 0x257F, 0x2580, 0x259F, 0xFFFD, 0xFFFD, 0,
};

// First private-use glyph given to an emoji above U+FFFF or an emoji sequence that the interface texts do
// not use, and the end of that range.
inline constexpr ImWchar kFirstNameEmojiGlyph = 0xE100;
inline constexpr ImWchar kNameEmojiGlyphEnd = 0xE800;

// An emoji seen in a text and the private-use glyph it is drawn with: one emoji above U+FFFF, or a
// sequence of several characters that the colour emoji font draws as its glyph `font_glyph`.
struct NameEmoji {
    std::u32string sequence;
    ImWchar glyph = 0;
    unsigned font_glyph = 0;  // 0: the font's glyph for the one character of `sequence`
};

// Characters and emoji beyond kTextRanges and the interface's own emoji.
struct GlyphsInUse {
    std::vector<ImWchar> text;     // characters up to U+FFFF
    std::vector<NameEmoji> emoji;  // in the order they were seen
};

// Records the character `c` of a text to be drawn. Returns the glyph code to draw it with: `c` itself up
// to U+FFFF; above it, the private-use glyph of the emoji (U+FFFD once that range is used up).
ImWchar use_character(char32_t c);

// Records an emoji sequence that the colour emoji font draws as its glyph `font_glyph` (not 0); returns
// its private-use glyph (U+FFFD once that range is used up).
ImWchar use_emoji_sequence(std::u32string_view sequence, unsigned font_glyph);

// Records every character of the UTF-8 text as `remap` does, for text the toolkit draws as it is (the
// text of an input field).
void glyphs_in_text(std::string_view text);

// Records the characters of the found items' names and folders as the result list draws them, when a
// scan message has brought them: their glyphs are there before the list first shows them.
void glyphs_in_names(const std::vector<FoundItem>& items);

// Whether a character has been recorded that neither `glyphs_in_use` nor `take_new_glyphs` gave since.
bool glyphs_changed();

// Every character recorded so far; what was new is no longer new.
GlyphsInUse glyphs_in_use();

// The characters recorded since the last call of this or of `glyphs_in_use`, in the order recorded.
GlyphsInUse take_new_glyphs();

// Sets what makes the glyphs of new characters (the font atlas), called on the calling thread only, by
// `make_new_glyphs`; an empty function stops it.
void set_glyph_maker(std::function<void()> maker);

// When characters are new and this is the thread of the glyph maker, runs it, so that the glyphs exist
// before the text that brought them is measured or drawn.
void make_new_glyphs();

}  // namespace kovalith
