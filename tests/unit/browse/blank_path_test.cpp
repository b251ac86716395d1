// Which folder paths count as blank.

#include <gtest/gtest.h>

#include "browse/blank_text.hpp"

namespace glimmerdeck {
namespace {

struct BlankCase {
    const char* text;
    bool blank;
};

class IsBlank : public ::testing::TestWithParam<BlankCase> {};

TEST_P(IsBlank, OnlyWhiteSpaceIsBlank) {
    EXPECT_EQ(is_blank(GetParam().text), GetParam().blank) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, IsBlank, ::testing::Values(
    BlankCase{"", true},
    BlankCase{"   ", true},
    BlankCase{" \t\r\n\v\f", true},
    BlankCase{"\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", true},  // no-break space, ideographic space, line separator
    BlankCase{"\xE2\x80\x8B", false},                     // zero-width space is not white space
    BlankCase{" a ", false},
    BlankCase{"/", false},
    BlankCase{" \xC3\xA9", false},                        // e acute
    BlankCase{"\xE3\x80\x81", false},                     // ideographic comma, next to the space
    BlankCase{" \xFF ", false}));                         // invalid UTF-8

}  // namespace
}  // namespace glimmerdeck
