// Layout split and the widgets of the terminal program.
#include "widgets.h"

#include <algorithm>

#include "grapheme.h"

namespace kovalith {

std::vector<Rect> split(const Rect& area, Direction direction, const std::vector<Constraint>& constraints) {
    const bool vertical = direction == Direction::Vertical;
    // A negative height or width counts as zero cells.
    const int total = std::max(vertical ? area.height : area.width, 0);
    std::vector<int> sizes(constraints.size(), 0);
    int free = total;
    int fill_weight = 0;
    for (size_t i = 0; i < constraints.size(); ++i) {
        const Constraint& c = constraints[i];
        if (c.kind == Constraint::Kind::Fill) {
            // Negative weights count as zero.
            fill_weight += std::max(c.value, 0);
            continue;
        }
        // Percentages are of the whole, rounded down: 25 of 37 gives 9. Each band is cut to what
        // is still free, so with lengths 6 and 6 in 10 cells the bands get 6 and 4.
        const int wanted = c.kind == Constraint::Kind::Length ? c.value : total * c.value / 100;
        sizes[i] = std::clamp(wanted, 0, free);
        free -= sizes[i];
    }
    // With no positive weight, the free cells stay unassigned and the bands end before the area
    // does.
    if (fill_weight > 0) {
        int given = 0;
        size_t last_fill = 0;
        for (size_t i = 0; i < constraints.size(); ++i) {
            if (constraints[i].kind != Constraint::Kind::Fill) continue;
            sizes[i] = free * std::max(constraints[i].value, 0) / fill_weight;
            given += sizes[i];
            last_fill = i;
        }
        // With 10 cells free and weights 1 and 2, the bands get 3 and 6, and the last takes the
        // remaining 1, giving 3 and 7. The last fill band takes the rest even when its own weight
        // is zero.
        sizes[last_fill] += free - given;
    }
    std::vector<Rect> bands;
    int pos = vertical ? area.y : area.x;
    for (int size : sizes) {
        if (vertical)
            bands.push_back({area.x, pos, area.width, size});
        else
            bands.push_back({pos, area.y, size, area.height});
        pos += size;
    }
    return bands;
}

Rect block_inner(const Rect& area) {
    // One border cell comes off each side; a width of 1 gives an inner width of 0.
    return {area.x + 1, area.y + 1, std::max(area.width - 2, 0), std::max(area.height - 2, 0)};
}

void render_block(CellBuffer& buf, const Rect& area, const std::string& title) {
    if (area.width <= 0 || area.height <= 0) return;
    // x1 and y1 are the last column and row, inclusive. With a width of 1, x0 equals x1.
    const int x0 = area.x, x1 = area.right() - 1, y0 = area.y, y1 = area.bottom() - 1;
    for (int x = x0; x <= x1; ++x) {
        // Each border glyph gets a limit one column past its cell, so it cannot spill into the
        // next cell.
        buf.put_text(x, y0, "─", kAttrNone, x + 1);
        buf.put_text(x, y1, "─", kAttrNone, x + 1);
    }
    for (int y = y0; y <= y1; ++y) {
        buf.put_text(x0, y, "│", kAttrNone, x0 + 1);
        buf.put_text(x1, y, "│", kAttrNone, x1 + 1);
    }
    // The corners are drawn after the lines so that they overwrite the line glyphs at the four
    // ends.
    buf.put_text(x0, y0, "┌", kAttrNone, x0 + 1);
    buf.put_text(x1, y0, "┐", kAttrNone, x1 + 1);
    buf.put_text(x0, y1, "└", kAttrNone, x0 + 1);
    buf.put_text(x1, y1, "┘", kAttrNone, x1 + 1);
    // The title stops before x1, so it never covers the right corner.
    if (!title.empty()) buf.put_text(x0 + 1, y0, title, kAttrNone, x1);
}

void render_tabs(CellBuffer& buf, const Rect& area, const std::vector<std::string>& titles, size_t selected) {
    if (area.height <= 0) return;
    const int end = area.right();
    int x = area.x;
    for (size_t i = 0; i < titles.size() && x < end; ++i) {
        // put_text returns the column after what it wrote, so x advances; the loop ends once x
        // reaches the right edge.
        if (i > 0) x = buf.put_text(x, area.y, "│", kAttrNone, end);
        x = buf.put_text(x, area.y, " ", kAttrNone, end);
        x = buf.put_text(x, area.y, titles[i], i == selected ? kAttrReversed : kAttrNone, end);
        x = buf.put_text(x, area.y, " ", kAttrNone, end);
    }
}

void adjust_list_state(ListState& state, size_t count, size_t visible) {
    if (count == 0) {
        state.selected.reset();
        state.offset = 0;
        return;
    }
    // No empty lines below the last row while rows above are hidden (the area may have grown).
    const size_t last_offset = visible == 0 ? count - 1 : (count > visible ? count - visible : 0);
    state.offset = std::min(state.offset, last_offset);
    if (!state.selected) return;
    size_t& row = *state.selected;
    // A cursor at the largest value, as previous() sets it, becomes count - 1.
    row = std::min(row, count - 1);
    if (visible == 0) return;
    if (row < state.offset) state.offset = row;
    // For example, offset 20 with 10 lines and the cursor on row 35 gives offset 26. This never
    // passes last_offset, because the row is at most count - 1.
    if (row >= state.offset + visible) state.offset = row - visible + 1;
}

void render_list(CellBuffer& buf, const Rect& area, const std::vector<std::string>& rows, ListState& state) {
    render_list(buf, area, rows.size(), [&rows](size_t row) { return rows[row]; }, state);
}

void render_list(CellBuffer& buf, const Rect& area, size_t count,
                 const std::function<std::string(size_t row)>& row_text, ListState& state) {
    // A negative height shows no rows, but the state is still adjusted.
    const size_t visible = static_cast<size_t>(std::max(area.height, 0));
    adjust_list_state(state, count, visible);
    for (size_t line = 0; line < visible && state.offset + line < count; ++line) {
        const size_t row = state.offset + line;
        const int y = area.y + static_cast<int>(line);
        buf.put_text(area.x, y, row_text(row), kAttrNone, area.right());
        // The reversed bar spans the whole width, not just the text.
        if (state.selected == row) buf.add_attrs({area.x, y, area.width, 1}, kAttrReversed);
    }
}

namespace {

// Splits one line without line ends into runs of blanks and runs of other characters.
std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    for (char c : line) {
        const bool blank = c == ' ';
        // Only spaces count as blanks; tabs belong to word runs. An empty line gives no tokens.
        if (out.empty() || (out.back()[0] == ' ') != blank) out.emplace_back();
        out.back() += c;
    }
    return out;
}

// Breaks a word that is wider than a whole line into pieces of at most `width` columns.
std::vector<std::string> break_word(const std::string& word, int width) {
    std::vector<std::string> pieces(1);
    int used = 0;
    for (const Grapheme& g : graphemes(word)) {
        // The used > 0 test keeps at least one grapheme in each piece, so a grapheme wider than
        // the line gets a piece of its own instead of an empty one.
        if (used + g.width > width && used > 0) {
            pieces.emplace_back();
            used = 0;
        }
        pieces.back() += g.text;
        used += g.width;
    }
    return pieces;
}

}  // namespace

std::vector<std::string> wrap_text(const std::string& text, int width) {
    std::vector<std::string> lines;
    if (width <= 0) return lines;
    size_t start = 0;
    // Using <= makes empty text give one empty line and a trailing line end give a final empty
    // line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line;
        int used = 0;
        bool wrapped = false;
        for (const std::string& token : tokens(text.substr(start, end - start))) {
            const int w = text_width(token);
            if (token[0] == ' ') {
                if (wrapped && line.empty()) continue;  // leading blanks of a wrapped line
                line += token;
                used += w;
                continue;
            }
            if (used + w > width && used > 0) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
                lines.push_back(line);
                line.clear();
                used = 0;
                wrapped = true;
            }
            if (w > width) {
                std::vector<std::string> pieces = break_word(token, width);
                // At width 4, "abcdefghij" gives the lines "abcd" and "efgh", and "ij" stays open
                // for the words that follow. The first piece joins whatever the line already
                // holds.
                for (size_t i = 0; i + 1 < pieces.size(); ++i) {
                    lines.push_back(line + pieces[i]);
                    line.clear();
                    used = 0;
                }
                line = pieces.back();
                // Width is measured from the last piece, so the next word continues after it.
                used = text_width(line);
                wrapped = true;
                continue;
            }
            line += token;
            used += w;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void render_paragraph(CellBuffer& buf, const Rect& area, const std::string& text) {
    const std::vector<std::string> lines = wrap_text(text, area.width);
    // The whole text is wrapped, but only as many lines as the area's height are drawn.
    for (size_t i = 0; i < lines.size() && static_cast<int>(i) < area.height; ++i)
        buf.put_text(area.x, area.y + static_cast<int>(i), lines[i], kAttrNone, area.right());
}

void render_clear(CellBuffer& buf, const Rect& area) { buf.clear(area); }

}  // namespace kovalith
