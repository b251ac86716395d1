#pragma once
// Decoding of the folder browser's query string.

#include <string_view>
#include <variant>

#include "browse/browse.hpp"
#include "http/message.hpp"

namespace glimmerdeck {

// `query` is the text after '?'. A second `path` key is a 400.
std::variant<BrowseQuery, http::Response> decode_browse_query(std::string_view query);

}  // namespace glimmerdeck
