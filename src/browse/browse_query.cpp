// Decoding of the folder browser's query string.

#include "browse/browse_query.hpp"

#include <algorithm>

#include "http/decode.hpp"
#include "os/path_text.hpp"

namespace glimmerdeck {

using http::percent_decode;

std::variant<BrowseQuery, http::Response> decode_browse_query(std::string_view query) {
    BrowseQuery decoded;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        if (pair.empty()) continue;

        const std::size_t equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        if (utf8_lossy(percent_decode(key, true)) != "path") continue;
        if (decoded.path) {
            return http::text_response(http::Status::bad_request,
                                 "Failed to deserialize query string: duplicate field `path`");
        }
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        decoded.path = utf8_lossy(percent_decode(value, true));
    }
    return decoded;
}

}  // namespace glimmerdeck
