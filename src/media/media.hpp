#pragma once
// The media endpoint: one file of a scan session, whole or as one byte range.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include "http/message.hpp"

namespace glimmerdeck {

class SessionStore;

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
};

// The first range of a Range header value for a file of `size` bytes (size >= 1); nothing means refused.
std::optional<ByteRange> parse_byte_range(std::string_view header_value, std::uint64_t size);

boost::asio::awaitable<http::Response> stream_media_handler(SessionStore& sessions, http::Request& request);

}  // namespace glimmerdeck
