// The cell grid that the screen is painted into.
#include "cell_buffer.h"

#include <algorithm>

#include "grapheme.h"

namespace kovalith {

CellBuffer::CellBuffer(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      cells_(static_cast<size_t>(width_) * height_) {}

int CellBuffer::put_text(int x, int y, std::string_view text, uint8_t attrs, int max_x) {
    if (y < 0 || y >= height_ || x < 0) return x;
    max_x = std::min(max_x, width_);
    int last = -1;  // column of the last cluster written, for zero-width characters at the start
    for (Grapheme& g : graphemes(text)) {
        if (g.width == 0) {
            if (last >= 0) at(last, y).symbol += g.text;
            continue;
        }
        const int w = g.width;
        if (x + w > max_x) break;
        if (at(x, y).symbol.empty() && x > 0) at(x - 1, y).symbol = " ";  // split the wide cluster there
        Cell& cell = at(x, y);
        cell.symbol = std::move(g.text);
        cell.attrs = attrs;
        for (int k = 1; k < w; ++k) at(x + k, y) = Cell{"", attrs};
        if (x + w < width_ && at(x + w, y).symbol.empty()) at(x + w, y).symbol = " ";
        last = x;
        x += w;
    }
    return x;
}

Rect CellBuffer::clip(const Rect& rect) const {
    const int x0 = std::clamp(rect.x, 0, width_);
    const int y0 = std::clamp(rect.y, 0, height_);
    const int x1 = std::clamp(rect.right(), x0, width_);
    const int y1 = std::clamp(rect.bottom(), y0, height_);
    return {x0, y0, x1 - x0, y1 - y0};
}

void CellBuffer::add_attrs(const Rect& rect, uint8_t attrs) {
    const Rect r = clip(rect);
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) at(x, y).attrs |= attrs;
}

void CellBuffer::clear(const Rect& rect) {
    const Rect r = clip(rect);
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) at(x, y) = Cell{};
    // A wide character cut by the edge of the area is blanked as a whole.
    for (int y = r.y; y < r.bottom() && r.width > 0; ++y) {
        if (r.x > 0 && text_width(at(r.x - 1, y).symbol) > 1) at(r.x - 1, y).symbol = " ";
        if (r.right() < width_ && at(r.right(), y).symbol.empty()) at(r.right(), y).symbol = " ";
    }
}

std::string CellBuffer::row_text(int y) const {
    std::string out;
    for (int x = 0; x < width_; ++x) out += at(x, y).symbol;
    return out;
}

}  // namespace kovalith
