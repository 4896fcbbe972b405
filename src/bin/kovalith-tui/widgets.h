// The terminal program's small widget set: constraint split, tab bar, bordered block, stateful list,
// wrapped paragraph and cleared area, all painting into a cell buffer.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cell_buffer.h"

namespace kovalith {

// One band of a split: a fixed number of cells, a percentage of the whole, or a share of what is left.
struct Constraint {
    enum class Kind { Length, Percentage, Fill } kind = Kind::Fill;
    int value = 1;

    static Constraint length(int n) { return {Kind::Length, n}; }
    static Constraint percentage(int p) { return {Kind::Percentage, p}; }
    static Constraint fill(int weight = 1) { return {Kind::Fill, weight}; }
};

enum class Direction { Vertical, Horizontal };

// Splits the area into consecutive bands, one per constraint, in order. Lengths and percentages (of the
// whole, rounded down) are given first, each cut to what is still free; the rest is shared among the fill
// bands by weight, rounding down, with the last fill band taking what the rounding leaves. Bands never
// overlap and never leave the area.
std::vector<Rect> split(const Rect& area, Direction direction, const std::vector<Constraint>& constraints);

// The inside of a block with borders on all four sides (empty when the area is too small).
Rect block_inner(const Rect& area);

// Draws plain single-line borders around the area and the title, left-aligned, on the top border.
void render_block(CellBuffer& buf, const Rect& area, const std::string& title = "");

// Draws the titles in one row: one space on either side of each, "│" between them; the selected title is
// drawn reversed. Whatever does not fit is cut at the right edge.
void render_tabs(CellBuffer& buf, const Rect& area, const std::vector<std::string>& titles, size_t selected);

// The cursor and scroll offset of a list, kept by its owner between frames.
struct ListState {
    std::optional<size_t> selected;
    size_t offset = 0;
};

// Brings the state into range for `count` rows shown `visible` at a time: no rows clear the cursor and the
// offset; a cursor at or past the last row becomes the last row; the offset comes back so far that the
// rows fill the area when there are enough of them (after the area grew or the list shrank), and moves as
// little as needed to keep the cursor row visible.
void adjust_list_state(ListState& state, size_t count, size_t visible);

// Adjusts the state for `count` rows, then draws the rows from its offset, one per line, cut at the right
// edge; the row at the cursor is drawn reversed across the whole width. `row_text` is asked only for the
// rows that show.
void render_list(CellBuffer& buf, const Rect& area, size_t count,
                 const std::function<std::string(size_t row)>& row_text, ListState& state);
void render_list(CellBuffer& buf, const Rect& area, const std::vector<std::string>& rows, ListState& state);

// The text broken into lines at most `width` columns wide: at line ends, then at word boundaries, with
// the leading blanks of wrapped lines removed; a word wider than a line is broken inside.
std::vector<std::string> wrap_text(const std::string& text, int width);

// Draws the wrapped text from the top of the area; lines below the area are cut off.
void render_paragraph(CellBuffer& buf, const Rect& area, const std::string& text);

// Blanks every cell of the area, attributes included.
void render_clear(CellBuffer& buf, const Rect& area);

}  // namespace kovalith
