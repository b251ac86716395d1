// Decoding the browse query and its refusals.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "browse/browse_query.hpp"

namespace glimmerdeck {
using namespace http;
namespace {

// path is the expected decoded value; nullopt means no path key should be found.
struct QueryCase {
    std::string query;
    std::optional<std::string> path;
};

// Makes failures show the query text rather than the struct's bytes.
void PrintTo(const QueryCase& c, std::ostream* out) { *out << '"' << c.query << '"'; }

class BrowseQueryDecoding : public ::testing::TestWithParam<QueryCase> {};

// decode_browse_query returns a variant: a BrowseQuery when accepted, a Response when refused.
TEST_P(BrowseQueryDecoding, FindsThePath) {
    auto result = decode_browse_query(GetParam().query);
    const auto* query = std::get_if<BrowseQuery>(&result);
    ASSERT_NE(query, nullptr) << "query: " << GetParam().query;
    EXPECT_EQ(query->path, GetParam().path) << "query: " << GetParam().query;
}

// UTF-8 bytes of the replacement character U+FFFD, expected where the decoded bytes are not valid
// UTF-8.
const std::string replacement = "\xEF\xBF\xBD";

// Keys are decoded and then compared exactly. "+" becomes a space, and a bare "path" gives an
// empty path. Malformed escapes stay literal, a sequence cut short becomes a single replacement,
// and %00 yields a real NUL byte.
INSTANTIATE_TEST_SUITE_P(Cases, BrowseQueryDecoding, ::testing::Values(
    QueryCase{"", std::nullopt},
    QueryCase{"x=1&y=2", std::nullopt},
    QueryCase{"PATH=/a", std::nullopt},                   // keys are compared exactly
    QueryCase{"pa+th=/a", std::nullopt},
    QueryCase{"path=/home/ann", "/home/ann"},
    QueryCase{"path=", ""},
    QueryCase{"path", ""},
    QueryCase{"path=a%20b", "a b"},
    QueryCase{"path=a+b", "a b"},
    QueryCase{"path=%2B%26%3D", "+&="},
    QueryCase{"path=a=b", "a=b"},
    QueryCase{"&&x&path=/a&&", "/a"},
    QueryCase{"x=1&path=/a&y", "/a"},
    QueryCase{"p%61th=/a", "/a"},                          // the key is decoded before comparing
    QueryCase{"path=%2Fhome%2fann", "/home/ann"},
    QueryCase{"path=%E2%82%AC", "\xE2\x82\xAC"},
    QueryCase{"path=%zz%", "%zz%"},                        // malformed escapes stay literal
    QueryCase{"path=%4", "%4"},
    QueryCase{"path=%41%", "A%"},
    QueryCase{"path=%FF", replacement},
    QueryCase{"path=a%C3", "a" + replacement},
    QueryCase{"path=%F0%9F%8E", replacement},              // a cut-off sequence is one replacement
    QueryCase{"path=%00", std::string("\0", 1)}));

// A second path key is refused with 400 and a plain-text message. This holds even when it is empty
// or only decodes to "path".
TEST(BrowseQueryDecoding, SecondPathKeyIsRefused) {
    for (const std::string query : {"path=/a&path=/b", "path&path", "path=/a&x=1&p%61th=/b", "path=&path="}) {
        auto result = decode_browse_query(query);
        const auto* response = std::get_if<Response>(&result);
        ASSERT_NE(response, nullptr) << "query: " << query;
        EXPECT_EQ(response->status, Status::bad_request);
        EXPECT_EQ(response->headers[beast_http::field::content_type], content_type_text);
        EXPECT_EQ(std::get<std::string>(response->body),
                  "Failed to deserialize query string: duplicate field `path`");
    }
}

}  // namespace
}  // namespace glimmerdeck
