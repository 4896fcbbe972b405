// The order and the forms in which one line of text is drawn from left to right: FriBidi's bidirectional
// reordering and its Arabic joining.
#pragma once

#include <string>
#include <vector>

namespace kovalith {

// Whether the line holds a character of a right-to-left script, or a bidirectional control: only then can
// its drawn order differ from its logical order.
bool has_right_to_left(const std::u32string& line);

// Reorders one line (no line breaks) for drawing: Arabic letters in `line` are replaced in place by their
// joined presentation forms (a lam-alef pair becomes its ligature and U+FEFF in the alef's place), and the
// result gives, for each position from left to right, the index in `line` of the character drawn there.
// The paragraph direction is that of the first strong character, left to right when there is none, as a
// file manager lays out a name. A line without right-to-left characters comes back in its own order.
std::vector<int> visual_order(std::u32string& line);

}  // namespace kovalith
