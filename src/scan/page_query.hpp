#pragma once
// Decoding of the requests that read a stored session in pages: the session id in the path
// and the `offset` and `limit` of the query.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "http/message.hpp"

namespace glimmerdeck {

struct PageQuery {
    std::uint64_t offset = 0;
    std::size_t limit = 0;
};

// `offset` (a whole number, 0 when absent) and `limit` (0 to largest_page_size, the default
// page size when absent); other keys are ignored. A bad or repeated number is a 400 in plain text.
std::variant<PageQuery, http::Response> decode_page_query(std::string_view query);

// The percent-decoded {scan_id} segment, or the 400 for a malformed escape.
std::variant<std::string, http::Response> decode_scan_id(std::string_view segment);

}  // namespace glimmerdeck
