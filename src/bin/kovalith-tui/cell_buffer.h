// The screen as a grid of cells: one character (with its combining marks) and its text attributes each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovalith {

// Text attributes; the terminal program sets no colours.
enum Attr : uint8_t { kAttrNone = 0, kAttrBold = 1, kAttrDim = 2, kAttrReversed = 4 };

// One screen cell: one grapheme cluster (see grapheme.h). A cluster 2 columns wide fills its own cell
// and leaves the next one with an empty symbol.
struct Cell {
    std::string symbol = " ";
    uint8_t attrs = kAttrNone;

    bool operator==(const Cell&) const = default;
};

// A rectangle of cells; x to the right, y down, both from 0.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

class CellBuffer {
public:
    CellBuffer() = default;
    CellBuffer(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Rect area() const { return {0, 0, width_, height_}; }

    Cell& at(int x, int y) { return cells_[static_cast<size_t>(y) * width_ + x]; }
    const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }

    // Writes the text from column x of row y, one cluster per cell, not past column `max_x` (exclusive)
    // nor the buffer's edge. A wide cluster that does not fit whole is left out together with the rest
    // of the text; control characters show as U+FFFD, so no byte of the text can steer the terminal.
    // Returns the column after the last cluster written.
    int put_text(int x, int y, std::string_view text, uint8_t attrs, int max_x);

    // Adds the attributes to every cell of the rectangle (clipped to the buffer).
    void add_attrs(const Rect& rect, uint8_t attrs);

    // Resets every cell of the rectangle (clipped to the buffer) to a blank without attributes.
    void clear(const Rect& rect);

    // The symbols of row y joined into one text (the cells behind wide characters add nothing).
    std::string row_text(int y) const;

    bool operator==(const CellBuffer&) const = default;

private:
    Rect clip(const Rect& rect) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<Cell> cells_;
};

}  // namespace kovalith
