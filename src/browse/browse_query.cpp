// Decoding of the folder browser's query string.

#include "browse/browse_query.hpp"

#include "http/decode.hpp"
#include "os/path_text.hpp"

namespace glimmerdeck {

using http::percent_decode;

// Keys are percent-decoded before comparison, so an encoded spelling of path also matches. Every
// other key is ignored, and a query without path leaves path empty.
std::variant<BrowseQuery, http::Response> decode_browse_query(std::string_view query) {
    BrowseQuery decoded;
    for (const auto& [key, value, has_value] : http::split_query(query)) {
        if (utf8_lossy(percent_decode(key, true)) != "path") continue;
        // A second path is refused even when both values are equal.
        if (decoded.path) {
            return http::text_response(http::Status::bad_request,
                                 "Failed to deserialize query string: duplicate field `path`");
        }
        decoded.path = utf8_lossy(percent_decode(value, true));
    }
    return decoded;
}

}  // namespace glimmerdeck
