// Squarified treemap: rows grow while their worst aspect ratio does not get worse.
#include "diskmap/treemap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovalith {

namespace {

// The worst aspect ratio of a row along `side` whose first and last areas and sum are given; NaN when
// either ratio is not a number.
double worst_ratio(double side, double first, double last, double sum) {
    const double side2 = side * side;
    const double sum2 = sum * sum;
    const double a = side2 * first / sum2;
    const double b = sum2 / (side2 * last);
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return a > b ? a : b;
}

// The length of the row starting at `first`: areas join while the extended row is no worse.
size_t row_end(const std::vector<double>& areas, size_t first, double side, double& sum) {
    sum = areas[first];
    size_t end = first + 1;
    while (end < areas.size()) {
        const double current = worst_ratio(side, areas[first], areas[end - 1], sum);
        const double extended_sum = sum + areas[end];
        const double extended = worst_ratio(side, areas[first], areas[end], extended_sum);
        if (std::isnan(current) || std::isnan(extended) || !(extended <= current)) break;
        sum = extended_sum;
        ++end;
    }
    return end;
}

}  // namespace

std::vector<TreemapRect> squarify(std::span<const uint64_t> sizes, const TreemapRect& rect) {
    std::vector<TreemapRect> result(sizes.size(), TreemapRect{rect.x, rect.y, 0.0f, 0.0f});
    if (sizes.empty()) return result;

    uint64_t total = 0;
    for (const uint64_t size : sizes) total += size;
    double x = rect.x;
    double y = rect.y;
    double w = rect.width;
    double h = rect.height;
    if (total == 0 || !(w > 0.0) || !(h > 0.0)) return result;

    const double scale = (w * h) / static_cast<double>(total);
    std::vector<double> areas;
    for (const uint64_t size : sizes) {
        if (size == 0) break;
        areas.push_back(static_cast<double>(size) * scale);
    }

    size_t i = 0;
    while (i < areas.size()) {
        const double side = std::min(w, h);
        double sum = 0.0;
        const size_t end = row_end(areas, i, side, sum);
        const double t = sum / side;
        const bool column = w >= h;
        double offset = 0.0;
        for (size_t k = i; k < end; ++k) {
            const double len = areas[k] / t;
            result[k] = column ? TreemapRect{static_cast<float>(x), static_cast<float>(y + offset),
                                             static_cast<float>(t), static_cast<float>(len)}
                               : TreemapRect{static_cast<float>(x + offset), static_cast<float>(y),
                                             static_cast<float>(len), static_cast<float>(t)};
            offset += len;
        }
        if (column) {
            x += t;
            w -= t;
        } else {
            y += t;
            h -= t;
        }
        i = end;
    }
    return result;
}

}  // namespace kovalith
