// Fitting inside a box: aspect kept, never enlarged, rounding at the edges.

#include <gtest/gtest.h>

#include "pictures/box_fit.hpp"

namespace glimmerdeck::pictures {
namespace {

// picture is the stored size, box is the limit, and expected is what fit_inside must return.
struct FitCase {
    Size picture, box, expected;
};

class FitInside : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitInside, KeepsAspectAndNeverEnlarges) {
    const auto& c = GetParam();
    EXPECT_EQ(fit_inside(c.picture, c.box), c.expected);
}

// The smaller of the two scale factors wins. 6000×4000 into 1920×1080 scales by 1080/4000 = 0.27,
// giving 1620×1080. Into 256×256 it scales by 256/6000, giving 256×170.67, which rounds to 171.
// 1921×1080 gives 1080×1920/1921 = 1079.44, so 1079. No side ever drops below 1 px.
INSTANTIATE_TEST_SUITE_P(Cases, FitInside,
                         ::testing::Values(FitCase{{6000, 4000}, {1920, 1080}, {1620, 1080}},  // height limits
                                           FitCase{{6000, 4000}, {256, 256}, {256, 171}},      // width limits
                                           FitCase{{4000, 6000}, {256, 256}, {171, 256}},
                                           FitCase{{100, 50}, {1920, 1080}, {100, 50}},        // fits: unchanged
                                           FitCase{{1920, 1080}, {1920, 1080}, {1920, 1080}},  // exactly the box
                                           FitCase{{1921, 1080}, {1920, 1080}, {1920, 1079}},
                                           FitCase{{10000, 1}, {100, 100}, {100, 1}},          // never below 1 px
                                           FitCase{{1, 10000}, {100, 100}, {1, 100}},
                                           FitCase{{8192, 8192}, {1, 1}, {1, 1}}));

// A picture fits only when neither side exceeds the box's side; equal sides still fit.
TEST(FitsInside, ComparesBothSides) {
    EXPECT_TRUE(fits_inside({100, 100}, {100, 100}));
    EXPECT_FALSE(fits_inside({101, 10}, {100, 100}));
    EXPECT_FALSE(fits_inside({10, 101}, {100, 100}));
}

}  // namespace
}  // namespace glimmerdeck::pictures
