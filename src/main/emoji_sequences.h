// Emoji sequences that the colour emoji font draws as one glyph: joined emoji (U+200D), flags, skin
// tones, keycaps and tag sequences, found by shaping with HarfBuzz.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovalith {

// The length of the emoji sequence candidate that starts at `at` in `text`: a pair of regional
// indicators, a keycap ([0-9#*], U+FE0F optional, U+20E3), or a character followed by presentation
// selectors, skin tones, tags and joiner-linked characters; 0 when no sequence of two or more characters
// (beyond a lone U+FE0F) starts there.
size_t emoji_sequence_length(std::u32string_view text, size_t at);

// The glyph of the colour emoji font that draws the whole sequence, 0 when the font has none (or is not
// installed): the font's own answer as HarfBuzz shapes the sequence. Answers are kept; safe from any
// thread.
unsigned emoji_sequence_glyph(std::u32string_view sequence);

}  // namespace kovalith
