#pragma once
// Decoding of the scan request body: JSON syntax, then the shape of a `ScanRequest`.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <string_view>
#include <variant>

#include "http/message.hpp"
#include "records/models.hpp"

namespace glimmerdeck {

inline constexpr std::size_t scan_body_limit = 2 * 1024 * 1024;

// JSON syntax, then the shape of a `ScanRequest`, on a complete body: the request, or the
// 400 (syntax) or 422 (shape) response.
std::variant<ScanRequest, http::Response> parse_scan_request(std::string_view body);

// A scan request's body: content type, an early 413 on an oversized Content-Length, the body
// read with the limit, then parse_scan_request.
boost::asio::awaitable<std::variant<ScanRequest, http::Response>> decode_scan_request(http::Request& request);

}  // namespace glimmerdeck
