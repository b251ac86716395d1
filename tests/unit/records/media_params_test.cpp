// Decoding the media path parameters and their refusals.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "records/media_params.hpp"

namespace glimmerdeck {
using namespace http;
namespace {

struct ParamsCase {
    std::string scan_id_segment;
    std::string item_id_segment;
    std::string scan_id;
    std::uint64_t item_id;
};

// Lets gtest name each case by its two raw segments, joined by '/' as they would appear in the
// request path.
void PrintTo(const ParamsCase& c, std::ostream* out) { *out << c.scan_id_segment << '/' << c.item_id_segment; }

class MediaParamsDecoding : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(MediaParamsDecoding, DecodesBothParameters) {
    const ParamsCase& c = GetParam();
    // decode_media_params yields either the decoded MediaParams or a finished Response. If it
    // yields a Response, the assertion message prints that response's body text, so a failing case
    // shows its refusal.
    auto result = decode_media_params(c.scan_id_segment, c.item_id_segment);
    const auto* params = std::get_if<MediaParams>(&result);
    ASSERT_NE(params, nullptr) << std::get<std::string>(std::get<Response>(result).body);
    EXPECT_EQ(params->scan_id, c.scan_id);
    EXPECT_EQ(params->item_id, c.item_id);
}

// Both segments are percent-decoded, but '+' is never turned into a space, and an escape that is
// not two hex digits stays as written. The item id may carry one leading '+', even when that '+'
// arrives escaped as %2B. Leading zeros are allowed, and the largest accepted id is the u64
// maximum, 18446744073709551615.
INSTANTIATE_TEST_SUITE_P(Cases, MediaParamsDecoding, ::testing::Values(
    ParamsCase{"initial", "0", "initial", 0},
    ParamsCase{"0b6c4a52-3c1e-4d59-9d0f-1f0b2e6c7a11", "42", "0b6c4a52-3c1e-4d59-9d0f-1f0b2e6c7a11", 42},
    ParamsCase{"a%2Fb", "7", "a/b", 7},
    ParamsCase{"a+b", "7", "a+b", 7},                      // '+' is only a space in queries
    ParamsCase{"%C3%A9", "1", "\xC3\xA9", 1},
    ParamsCase{"%zz", "1", "%zz", 1},                      // malformed escape kept literally
    ParamsCase{"s", "+5", "s", 5},
    ParamsCase{"s", "%2B5", "s", 5},
    ParamsCase{"s", "%35", "s", 5},
    ParamsCase{"s", "007", "s", 7},
    ParamsCase{"s", "18446744073709551615", "s", 18446744073709551615u}));

// message is the exact body text the refusal must carry.
struct RefusalCase {
    std::string scan_id_segment;
    std::string item_id_segment;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.scan_id_segment << '/' << c.item_id_segment; }

class MediaParamsRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Every refusal is a 400 answer with a plain-text content type. Its body text is compared exactly.
TEST_P(MediaParamsRefusal, AnswersInvalidUrl) {
    const RefusalCase& c = GetParam();
    auto result = decode_media_params(c.scan_id_segment, c.item_id_segment);
    const auto* response = std::get_if<Response>(&result);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, Status::bad_request);
    EXPECT_EQ(response->headers[beast_http::field::content_type], content_type_text);
    EXPECT_EQ(std::get<std::string>(response->body), c.message);
}

// Index 1 is the item id segment. The quoted value is the segment after percent-decoding, so
// "5%20" is quoted as "5 ".
std::string not_u64(std::string_view value) {
    return "Invalid URL: Cannot parse value at index 1 with value `" + std::string(value) + "` to a `u64`";
}

// One past the u64 maximum overflows and is refused. So are a doubled or bare '+', any '-', the
// empty segment, decimals, hex and spaces on either side. A segment whose decoded bytes are not
// UTF-8 is quoted in its raw form with its own index. When both segments are bad, the last case
// shows that only the scan id's error is reported.
INSTANTIATE_TEST_SUITE_P(Cases, MediaParamsRefusal, ::testing::Values(
    RefusalCase{"s", "abc", not_u64("abc")},
    RefusalCase{"s", "18446744073709551616", not_u64("18446744073709551616")},
    RefusalCase{"s", "99999999999999999999999", not_u64("99999999999999999999999")},
    RefusalCase{"s", "++5", not_u64("++5")},
    RefusalCase{"s", "+", not_u64("+")},
    RefusalCase{"s", "-1", not_u64("-1")},
    RefusalCase{"s", "", not_u64("")},
    RefusalCase{"s", "1.0", not_u64("1.0")},
    RefusalCase{"s", "0x10", not_u64("0x10")},
    RefusalCase{"s", "5%20", not_u64("5 ")},
    RefusalCase{"s", " 5", not_u64(" 5")},
    RefusalCase{"%FF", "1",
                "Invalid URL: Cannot parse value at index 0 with value `%FF`: "
                "percent-decoded it is not valid UTF-8"},
    RefusalCase{"s", "%FF",
                "Invalid URL: Cannot parse value at index 1 with value `%FF`: "
                "percent-decoded it is not valid UTF-8"},
    RefusalCase{"%C3", "x",                                // the scan id is checked first
                "Invalid URL: Cannot parse value at index 0 with value `%C3`: "
                "percent-decoded it is not valid UTF-8"}));

}  // namespace
}  // namespace glimmerdeck
