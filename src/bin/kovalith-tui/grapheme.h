// Text as terminals lay it out: user-perceived characters (grapheme clusters) and the columns each takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovalith {

// One cluster: its characters as UTF-8 and the columns a current terminal draws it in (0, 1 or 2).
struct Grapheme {
    std::string text;
    int width = 0;

    bool operator==(const Grapheme&) const = default;
};

// Splits the UTF-8 text into clusters the way current terminals join characters: combining marks and
// other zero-width characters join the character before them and add no width; emoji joined by U+200D
// and skin-tone modifiers join the emoji before them; two regional indicators form one flag 2 columns
// wide; U+FE0F after a one-column emoji makes it 2 columns wide. Every other character is its own
// cluster, as wide as the locale says. A control character or an ill-formed byte becomes its own U+FFFD
// of one column. Zero-width characters at the very start form a cluster of width 0.
std::vector<Grapheme> graphemes(std::string_view text);

// The text as the screen shows it: every control character and ill-formed byte becomes U+FFFD, so
// writing it to a console can steer nothing there. Used for every text the program writes outside its
// screen (standard error, the console after the screen is gone).
std::string printable_text(std::string_view text);

// The columns the text takes: the sum of its clusters' widths.
int text_width(std::string_view text);

}  // namespace kovalith
