// Squarified treemap layout: one rectangle per size, areas proportional, sides close to square.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kovalith {

// An axis-aligned rectangle in screen units; y points down.
struct TreemapRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Lays `sizes` (expected largest first) out in `rect` by the greedy squarified row rule. The result has
// exactly one rectangle per size, in the order of `sizes`. Sizes from the first 0 on, and every size
// when the total is 0 or `rect` has no area, get an empty rectangle at rect's top-left corner. The
// arithmetic runs in 64-bit floats; only the stored values are narrowed. Never fails.
std::vector<TreemapRect> squarify(std::span<const uint64_t> sizes, const TreemapRect& rect);

}  // namespace kovalith
