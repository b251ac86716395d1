// Making, checking and comparing access tokens.

#include "os/access_token.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace glimmerdeck;

// Draws 64 tokens. Each must be exactly 32 lowercase hex characters, which is 32 × 4 = 128 bits,
// and all 64 must differ.
TEST(AccessToken, RandomTokensAre128BitsInHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string token = random_access_token();
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    // The set keeps one copy of each token, so a size of 64 means no draw repeated an earlier one.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(AccessToken, FixedTokenRules) {
    // Each pair is a candidate fixed token and whether it must be accepted. The cases pin the
    // length bounds at 16 and 256 and refuse spaces, ';', '%', '"' and non-ASCII bytes.
    const std::pair<std::string, bool> cases[] = {
        {"living-room.tv_2024~x", true},
        {std::string(16, 'a'), true},
        {std::string(256, 'Z'), true},
        {std::string(15, 'a'), false},
        {std::string(257, 'a'), false},
        {"", false},
        {"has space in it here", false},
        {"semicolon;cookie;x", false},
        {"percent%20encoded%", false},
        {"quote\"in-the-token", false},
        {"non-ascii-\xc3\xa9-token-x", false},
    };
    // A token counts as usable when access_token_problem returns no value; a present value is the
    // reason for refusing it.
    for (const auto& [token, usable] : cases)
        EXPECT_EQ(!access_token_problem(token).has_value(), usable) << token;
}

TEST(AccessToken, ConstantTimeEqualIsPlainEquality) {
    const std::string expected = "0123456789abcdef0123456789abcdef";
    // Each candidate differs from the expected token in one way: case, length, its first or last
    // character, or a trailing NUL that a C-string comparison would not see.
    const std::pair<std::string, bool> cases[] = {
        {expected, true},
        {"0123456789ABCDEF0123456789ABCDEF", false},
        {expected + "0", false},
        {expected.substr(0, 31), false},
        {"", false},
        {std::string(10 * 1024, '0'), false},
        {"1123456789abcdef0123456789abcdef", false},
        {"0123456789abcdef0123456789abcdee", false},
        {expected + std::string(1, '\0'), false},
    };
    // Only the first 40 characters are printed on failure, so the 10 KiB candidate does not flood
    // the log.
    for (const auto& [candidate, equal] : cases)
        EXPECT_EQ(constant_time_equal(expected, candidate), equal) << candidate.substr(0, 40);
    // Two empty strings compare equal.
    EXPECT_TRUE(constant_time_equal("", ""));
    EXPECT_FALSE(constant_time_equal("", "a"));
}

}  // namespace
