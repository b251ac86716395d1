#pragma once
// The folder browser behind GET /api/browse.

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

#include "http/message.hpp"

namespace glimmerdeck {

// The decoded query of GET /api/browse.
struct BrowseQuery {
    std::optional<std::string> path;
};

boost::asio::awaitable<http::Response> browse_directory_handler(http::Request& request);

}  // namespace glimmerdeck
