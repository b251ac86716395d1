#pragma once
// Decoding of request bodies, queries and path parameters. A failure comes back as the
// plain-text response that answers the request before any handler runs.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "browse/browse.hpp"
#include "http/message.hpp"
#include "app/models.hpp"

namespace glimmerdeck::http {

inline constexpr std::size_t scan_body_limit = 2 * 1024 * 1024;

// nullopt when Content-Type is present, visible ASCII, and a media type application/json or
// application/*+json (parameters allowed); otherwise the 415 response.
std::optional<Response> reject_non_json_content_type(const RequestHeader& header);

// JSON syntax, then the shape of a `ScanRequest`, on a complete body: the request, or the
// 400 (syntax) or 422 (shape) response.
std::variant<ScanRequest, Response> parse_scan_request(std::string_view body);

// POST /api/scan: content type, an early 413 on an oversized Content-Length, the body read
// with the limit, then parse_scan_request.
boost::asio::awaitable<std::variant<ScanRequest, Response>> decode_scan_request(Request& request);

// GET /api/browse: `query` is the text after '?'. A second `path` key is a 400.
std::variant<BrowseQuery, Response> decode_browse_query(std::string_view query);

struct MediaParams {
    std::string scan_id;
    std::uint64_t item_id = 0;
};

// The two parameters of /api/media/{scan_id}/{item_id}, still percent-encoded.
std::variant<MediaParams, Response> decode_media_params(std::string_view scan_id_segment,
                                                        std::string_view item_id_segment);

}  // namespace glimmerdeck::http
