// The eight EXIF orientations on a 3 x 2 picture whose every pixel is distinct.

#include <gtest/gtest.h>

#include "pictures/orientation.hpp"

namespace glimmerdeck::pictures {
namespace {

// Stored picture, pixel values 1..6 in the red channel:
//   1 2 3
//   4 5 6
Pixels numbered() {
    Pixels pixels = Pixels::blank({3, 2});
    // Pixel i starts at byte i*3, so this sets the red byte of pixel i to i+1 and leaves green and
    // blue as blank made them.
    for (std::uint8_t i = 0; i < 6; ++i) pixels.rgb[i * 3] = static_cast<std::uint8_t>(i + 1);
    return pixels;
}

// Collects each pixel's red byte in memory order, which is row by row.
std::vector<int> reds(const Pixels& pixels) {
    std::vector<int> values;
    for (std::size_t i = 0; i < pixels.rgb.size(); i += 3) values.push_back(pixels.rgb[i]);
    return values;
}

struct OrientationCase {
    int orientation;
    Size shown;
    std::vector<int> rows;  // shown pixels row by row
};

class ApplyOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(ApplyOrientation, ShowsThePictureUpright) {
    const auto& c = GetParam();
    const Pixels shown = apply_orientation(numbered(), c.orientation);
    EXPECT_EQ(shown.size, c.shown);
    // shown_size must agree with the size of the pixels that apply_orientation actually produces.
    EXPECT_EQ(shown_size({3, 2}, c.orientation), c.shown);
    EXPECT_EQ(reds(shown), c.rows);
}

INSTANTIATE_TEST_SUITE_P(AllEight, ApplyOrientation,
                         ::testing::Values(OrientationCase{1, {3, 2}, {1, 2, 3, 4, 5, 6}},
                                           OrientationCase{2, {3, 2}, {3, 2, 1, 6, 5, 4}},
                                           OrientationCase{3, {3, 2}, {6, 5, 4, 3, 2, 1}},
                                           OrientationCase{4, {3, 2}, {4, 5, 6, 1, 2, 3}},
                                           OrientationCase{5, {2, 3}, {1, 4, 2, 5, 3, 6}},
                                           OrientationCase{6, {2, 3}, {4, 1, 5, 2, 6, 3}},
                                           OrientationCase{7, {2, 3}, {6, 3, 5, 2, 4, 1}},
                                           OrientationCase{8, {2, 3}, {3, 6, 2, 5, 1, 4}},
                                           OrientationCase{0, {3, 2}, {1, 2, 3, 4, 5, 6}},  // out of range: as stored
                                           OrientationCase{9, {3, 2}, {1, 2, 3, 4, 5, 6}}));

}  // namespace
}  // namespace glimmerdeck::pictures
