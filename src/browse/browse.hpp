#pragma once
// The folder browser behind GET /api/browse.

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

#include "http/message.hpp"
#include "os/folder_roots.hpp"

namespace glimmerdeck {

// The decoded query of GET /api/browse.
struct BrowseQuery {
    std::optional<std::string> path;
};

// Lists folders inside `roots` only (everywhere when they are not confined).
boost::asio::awaitable<http::Response> browse_directory_handler(const FolderRoots& roots, http::Request& request);

}  // namespace glimmerdeck
