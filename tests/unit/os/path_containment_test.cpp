// Path containment at component boundaries.

#include <gtest/gtest.h>

#include "os/path_containment.hpp"

namespace glimmerdeck {
namespace {

// One case: a candidate path, a root, and whether the candidate must count as inside that root.
struct ContainmentCase {
    const char* candidate;
    const char* root;
    bool inside;
};

class IsWithin : public ::testing::TestWithParam<ContainmentCase> {};

TEST_P(IsWithin, ComparesWholeComponents) {
    const auto& c = GetParam();
    EXPECT_EQ(is_within(c.candidate, c.root), c.inside) << c.candidate << " in " << c.root;
}

// pics2 and pic share a prefix with pics but are different components. Comparison is
// case-sensitive. Every absolute path lies within "/", and nothing lies within an empty root.
INSTANTIATE_TEST_SUITE_P(Cases, IsWithin, ::testing::Values(
    ContainmentCase{"/tmp/x/pics/a.jpg", "/tmp/x/pics", true},
    ContainmentCase{"/tmp/x/pics/deep/er/a.jpg", "/tmp/x/pics", true},
    ContainmentCase{"/tmp/x/pics2/a.jpg", "/tmp/x/pics", false},
    ContainmentCase{"/tmp/x/pic/a.jpg", "/tmp/x/pics", false},
    ContainmentCase{"/tmp/x/a.jpg", "/tmp/x/pics", false},
    ContainmentCase{"/tmp/x", "/tmp/x/pics", false},
    ContainmentCase{"/etc/passwd", "/tmp/x/pics", false},
    ContainmentCase{"/TMP/x/pics/a.jpg", "/tmp/x/pics", false},
    ContainmentCase{"/anything/at/all", "/", true},
    ContainmentCase{"/tmp/x/pics/a.jpg", "", false}));

}  // namespace
}  // namespace glimmerdeck
