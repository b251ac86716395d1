#pragma once
// Request decoding shared by the endpoints: JSON content type and bodies, percent-escapes,
// numbers. A failure comes back as the plain-text response that answers the request.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "http/message.hpp"

namespace glimmerdeck::http {

// nullopt when Content-Type is present, visible ASCII, and a media type application/json or
// application/*+json (parameters allowed); otherwise the 415 response.
std::optional<Response> reject_non_json_content_type(const RequestHeader& header);

// A JSON request body: content type, an early 413 on an oversized Content-Length, then the
// body read with `limit`. The body text, or the response that refuses it.
boost::asio::awaitable<std::variant<std::string, Response>> read_json_body(Request& request, std::size_t limit);

// Escapes decoded to bytes; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text, bool plus_is_space);

// Escapes decoded to bytes; nothing when a '%' is not followed by two hex digits.
std::optional<std::string> strict_percent_decode(std::string_view text, bool plus_is_space);

// One `key=value` pair of a query, both still escaped; `value` is empty without a '='.
struct QueryPair {
    std::string_view key;
    std::string_view value;
    bool has_value = false;
};

// The non-empty pairs of a query (the text after '?'), in order.
std::vector<QueryPair> split_query(std::string_view query);

// Unsigned decimal with at most one leading '+', within 64 bits.
std::optional<std::uint64_t> parse_u64(std::string_view text);

// 400 "Invalid URL: " + sentence.
Response invalid_url(std::string_view sentence);

// The 400 for a path parameter that is not UTF-8 once percent-decoded.
Response not_utf8(std::size_t index, std::string_view segment);

}  // namespace glimmerdeck::http
