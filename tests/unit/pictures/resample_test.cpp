// Resampling: exact sizes, flat colours kept, regions kept in place, box averages exact.

#include <gtest/gtest.h>

#include "picture_samples.hpp"
#include "pictures/resample.hpp"

namespace glimmerdeck::pictures {
namespace {

TEST(Resample, GivesTheExactSizeAndKeepsAFlatColour) {
    // The cases cover large downscales, a 101 x 7 strip down to 3 x 1, a square down to one row, 3
    // x 3 down to one pixel, and an upscale from 10 to 20.
    const std::vector<std::pair<Size, Size>> cases = {
        {{6000 / 8, 4000 / 8}, {256, 171}}, {{2250, 1500}, {1620, 1080}}, {{101, 7}, {3, 1}},
        {{64, 64}, {64, 1}}, {{3, 3}, {1, 1}}, {{10, 10}, {20, 20}}};
    for (const auto& [from, to] : cases) {
        const Pixels out = resample(picture_samples::solid(from, 200, 100, 50), to);
        ASSERT_EQ(out.size, to);
        // Steps one RGB triple at a time; any rounding drift in the filter would move a channel
        // off its flat value.
        for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
            ASSERT_EQ(out.rgb[i], 200) << from.width << "x" << from.height;
            ASSERT_EQ(out.rgb[i + 1], 100);
            ASSERT_EQ(out.rgb[i + 2], 50);
        }
    }
}

TEST(Resample, KeepsEachQuadrantWhereItWas) {
    const Pixels out = resample(picture_samples::quadrants({900, 600}), {90, 60});
    // The regions stop at 0.4 and start at 0.6, so the blending across quadrant borders stays out
    // of the means.
    const auto top_left = picture_samples::mean_colour(out, 0.05, 0.05, 0.4, 0.4);
    const auto bottom_right = picture_samples::mean_colour(out, 0.6, 0.6, 0.95, 0.95);
    EXPECT_NEAR(top_left.r, 220, 2);
    EXPECT_NEAR(top_left.g, 30, 2);
    EXPECT_NEAR(bottom_right.b, 240, 2);
}

TEST(BoxShrink, AveragesBlocksAndPartialEdges) {
    Pixels in = Pixels::blank({3, 1});
    // Three greys, 0, 100 and 51, in one row; the asserted 2 x 1 output pairs the first two and
    // leaves the last column on its own.
    in.rgb = {0, 0, 0, 100, 100, 100, 51, 51, 51};
    const Pixels out = box_shrink(in, 2, 1);
    ASSERT_EQ(out.size, (Size{2, 1}));
    EXPECT_EQ(out.rgb[0], 50);  // (0 + 100) / 2
    EXPECT_EQ(out.rgb[3], 51);  // the edge column averages itself alone
}

}  // namespace
}  // namespace glimmerdeck::pictures
