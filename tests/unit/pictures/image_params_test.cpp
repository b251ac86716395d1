// The box of a rendition request: both sides required, integers 1..8192, nothing else.

#include <gtest/gtest.h>

#include "pictures/image_params.hpp"

namespace glimmerdeck::pictures {
namespace {

TEST(ImageParams, DecodesTheItemAndTheBox) {
    // The scan id and item id come from the path, and the box comes from w and h in the query.
    // Other parameters such as v are ignored.
    auto decoded = decode_image_params("initial", "7", "w=1920&h=1080&v=2");
    ASSERT_TRUE(std::holds_alternative<ImageParams>(decoded));
    const auto& params = std::get<ImageParams>(decoded);
    EXPECT_EQ(params.item.scan_id, "initial");
    EXPECT_EQ(params.item.item_id, 7u);
    EXPECT_EQ(params.box, (Size{1920, 1080}));
    // The order of the parameters does not matter, and both ends of the range 1..8192 are
    // accepted.
    EXPECT_EQ(std::get<ImageParams>(decode_image_params("s", "0", "h=1&w=8192")).box, (Size{8192, 1}));
}

TEST(ImageParams, RefusesBadBoxesWithPlainText) {
    // Refused: a missing side, values outside 1..8192, signs, exponents, fractions, empty or
    // space-padded values, a repeated parameter, a value far past the limit, and non-numeric text.
    const std::vector<std::string> queries = {"",        "w=100",        "h=100",     "w=0&h=10",   "w=8193&h=10",
                                              "w=-1&h=10", "w=1e3&h=10", "w=10.5&h=10", "w=&h=10",    "w= 10&h=10",
                                              "w=10&h=10&w=11", "w=99999999999&h=1", "w=%31%30&h=a"};
    for (const auto& query : queries) {
        auto decoded = decode_image_params("s", "1", query);
        ASSERT_TRUE(std::holds_alternative<http::Response>(decoded)) << query;
        const auto& response = std::get<http::Response>(decoded);
        EXPECT_EQ(response.status, http::Status::bad_request) << query;
        // Each refusal must be sent as plain text, which is checked through its Content-Type
        // header.
        EXPECT_EQ(response.headers[http::beast_http::field::content_type], http::content_type_text) << query;
    }
}

TEST(ImageParams, TheItemIsDecodedAsForMedia) {
    // An item id that is not a number is refused with the same bad-request status.
    auto decoded = decode_image_params("s", "abc", "w=1&h=1");
    ASSERT_TRUE(std::holds_alternative<http::Response>(decoded));
    EXPECT_EQ(std::get<http::Response>(decoded).status, http::Status::bad_request);
}

}  // namespace
}  // namespace glimmerdeck::pictures
