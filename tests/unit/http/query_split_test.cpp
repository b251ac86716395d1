// Splitting a query into pairs and decoding its escapes strictly.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "http/decode.hpp"

namespace glimmerdeck::http {
namespace {

// Writes "=" only when the pair had one, so a bare "b" and an empty "c=" stay distinct in the
// output.
std::vector<std::string> rendered(std::string_view query) {
    std::vector<std::string> out;
    for (const auto& pair : split_query(query))
        out.push_back(std::string(pair.key) + (pair.has_value ? "=" : "") + std::string(pair.value));
    return out;
}

TEST(QuerySplit, KeepsEveryNonEmptyPairInOrder) {
    using Pairs = std::vector<std::string>;
    EXPECT_EQ(rendered(""), Pairs{});
    // Empty pieces between ampersands are dropped, but "=x" is kept with an empty key.
    EXPECT_EQ(rendered("&&"), Pairs{});
    EXPECT_EQ(rendered("a=1&b&c="), (Pairs{"a=1", "b", "c="}));
    // Only the first '=' splits a pair, so the value of "a=1=2" is "1=2"; repeated keys are both
    // kept, in order.
    EXPECT_EQ(rendered("a=1=2&&a=3"), (Pairs{"a=1=2", "a=3"}));
    EXPECT_EQ(rendered("=x"), (Pairs{"=x"}));
}

TEST(QuerySplit, StopsAtTheEndOfAViewThatRunsOnIntoOtherBytes) {
    const std::string request = "w=12&h=34 HTTP/1.1\r\nHost: x";
    // The view covers "w=12&h=34" while the string goes on, so the last value must end at the
    // view's end and not run into " HTTP/1.1".
    const std::string_view query = std::string_view(request).substr(0, 9);
    const auto pairs = split_query(query);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].value, "34");
    EXPECT_EQ(strict_percent_decode(pairs[1].value, false), "34");
}

TEST(StrictPercentDecode, RefusesBrokenEscapesAndDecodesTheRest) {
    EXPECT_EQ(strict_percent_decode("a%20b+c", false), "a b+c");
    // The second argument turns '+' into a space; hex digits are accepted in either case.
    EXPECT_EQ(strict_percent_decode("a%20b+c", true), "a b c");
    EXPECT_EQ(strict_percent_decode("%e2%82%AC", false), "\xE2\x82\xAC");
    EXPECT_EQ(strict_percent_decode("", false), "");
    // A truncated or non-hex escape makes the whole decode fail instead of passing the bytes
    // through.
    EXPECT_EQ(strict_percent_decode("%", false), std::nullopt);
    EXPECT_EQ(strict_percent_decode("%4", false), std::nullopt);
    EXPECT_EQ(strict_percent_decode("%zz", false), std::nullopt);
}

}  // namespace
}  // namespace glimmerdeck::http
