// Treemap layout: the worked example, empty and degenerate inputs, zeros, ties and the positional rule.
#include "diskmap/treemap.h"

#include <gtest/gtest.h>

namespace kovalith {

namespace {

// Stops at ASSERT_EQ before any element is read when the counts differ. EXPECT_FLOAT_EQ allows a
// few ulps, so literals such as 233.33333f must round to the same float the layout computes.
void expect_rects(const std::vector<TreemapRect>& got, const std::vector<TreemapRect>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("rectangle " + std::to_string(i));
        EXPECT_FLOAT_EQ(got[i].x, want[i].x);
        EXPECT_FLOAT_EQ(got[i].y, want[i].y);
        EXPECT_FLOAT_EQ(got[i].width, want[i].width);
        EXPECT_FLOAT_EQ(got[i].height, want[i].height);
    }
}

}  // namespace

// Each case gives sizes, a bounding rectangle and the exact rectangles expected, one per size in
// input order.
TEST(Squarify, LaysOutRowsByTheWorstRatioRule) {
    struct Case {
        const char* what;
        std::vector<uint64_t> sizes;
        TreemapRect rect;
        std::vector<TreemapRect> want;
    };
    // In the tall case the 400x600 area of 240000 over a total of 24 gives 10000 per unit. The two
    // 6s take 60000 each as 200x300 strips across the top. In the remaining 400x300, 4 and 3 form
    // a 233.33-wide column (70000/300), with the 4 at 40000/233.33 = 171.43 high. Then 2, 2 and 1
    // fill the last 166.67 width in heights of 120, 120 and 60.
    const Case cases[] = {
        {"worked example", {2, 1}, {0, 0, 300, 100}, {{0, 0, 200, 100}, {200, 0, 100, 100}}},
        {"one size fills the rectangle", {12345}, {10, 20, 300, 150}, {{10, 20, 300, 150}}},
        {"a square lays a column at the left", {3, 1}, {0, 0, 100, 100}, {{0, 0, 75, 100}, {75, 0, 25, 100}}},
        {"a tall rectangle lays strips at the top",
         {6, 6, 4, 3, 2, 2, 1},
         {0, 0, 400, 600},
         {{0, 0, 200, 300},
          {200, 0, 200, 300},
          {0, 300, 233.33333f, 171.42857f},
          {0, 471.42857f, 233.33333f, 128.57143f},
          {233.33333f, 300, 166.66667f, 120},
          {233.33333f, 420, 166.66667f, 120},
          {233.33333f, 540, 166.66667f, 60}}},
        // By position the last area counts as the row's smallest: 6 joins the row of 1 and 1.
        {"a larger last size", {1, 1, 6}, {0, 0, 100, 100}, {{0, 0, 100, 12.5f}, {0, 12.5f, 100, 12.5f}, {0, 25, 100, 75}}},
        {"trailing zeros stay empty", {3, 1, 0, 0}, {5, 5, 100, 40},
         {{5, 5, 75, 40}, {80, 5, 25, 40}, {5, 5, 0, 0}, {5, 5, 0, 0}}},
        {"a zero in the middle stops the layout", {2, 0, 2}, {0, 0, 100, 100},
         {{0, 0, 50, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"all zeros", {0, 0, 0}, {7, 8, 100, 100}, {{7, 8, 0, 0}, {7, 8, 0, 0}, {7, 8, 0, 0}}},
        {"zero width", {5, 3}, {1, 2, 0, 100}, {{1, 2, 0, 0}, {1, 2, 0, 0}}},
        {"negative width", {5, 3}, {1, 2, -10, 100}, {{1, 2, 0, 0}, {1, 2, 0, 0}}},
        {"zero height", {5}, {1, 2, 100, 0}, {{1, 2, 0, 0}}},
        {"negative height", {5}, {1, 2, 100, -1}, {{1, 2, 0, 0}}},
        {"no sizes", {}, {0, 0, 100, 100}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero sizes, empty rectangles and negative extents still yield one rectangle per size, so
        // indices stay aligned with the sizes.
        expect_rects(squarify(c.sizes, c.rect), c.want);
    }
}

// Many sizes: one rectangle each, in order, areas proportional, all inside and covering the rectangle.
TEST(Squarify, AreasAreProportionalAndCoverTheRectangle) {
    std::vector<uint64_t> sizes;
    // Integer division gives 1000, 700, 490, 343, 240 and so on down to 1 and then 0, which ends
    // the loop: eighteen sizes summing to 3310.
    for (uint64_t s = 1000; s > 0; s = s * 7 / 10) sizes.push_back(s);
    sizes.push_back(5000);  // a fold node larger than the rest, last
    const TreemapRect rect{13, 17, 800, 450};
    // With 5000 appended the total is 8310, so the last rectangle should cover about
    // 360000*5000/8310, roughly 216606.
    const auto rects = squarify(sizes, rect);
    ASSERT_EQ(rects.size(), sizes.size());
    uint64_t total = 0;
    for (auto s : sizes) total += s;
    double covered = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const double area = double(rects[i].width) * rects[i].height;
        // Each area may differ from its exact share by half a square unit of float error.
        EXPECT_NEAR(area, 800.0 * 450.0 * double(sizes[i]) / double(total), 0.5) << i;
        // Small slacks absorb float rounding at the edges; a rectangle that spills past the bounds
        // fails here.
        EXPECT_GE(rects[i].x, rect.x - 1e-3);
        EXPECT_GE(rects[i].y, rect.y - 1e-3);
        EXPECT_LE(rects[i].x + rects[i].width, rect.x + rect.width + 1e-2);
        EXPECT_LE(rects[i].y + rects[i].height, rect.y + rect.height + 1e-2);
        covered += area;
    }
    // Together with the bounds checks, a total within one square unit of 360000 shows the
    // rectangles leave no sizeable gap.
    EXPECT_NEAR(covered, 800.0 * 450.0, 1.0);
}

}  // namespace kovalith
