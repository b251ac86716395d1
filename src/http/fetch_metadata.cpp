// Refusing requests that other sites' pages make the browser send.

#include "http/fetch_metadata.hpp"

#include <boost/beast/core/string.hpp>

namespace glimmerdeck::http {

namespace {

bool field_is(const RequestHeader& header, std::string_view name, std::string_view value) {
    return boost::beast::iequals(header[name], value);
}

// A link or typed address that opens the page in a tab: the answer goes to the user, not to the
// page that asked. Frames are not navigations to the page (they would let a site overlay it),
// and API paths are never the page.
bool opens_the_page(const RequestHeader& header, std::string_view path) {
    const bool reads = header.method() == beast_http::verb::get || header.method() == beast_http::verb::head;
    const std::string_view destination = header["Sec-Fetch-Dest"];
    return reads && field_is(header, "Sec-Fetch-Mode", "navigate") &&
           (destination.empty() || boost::beast::iequals(destination, "document")) && !path.starts_with("/api/");
}

}  // namespace

bool comes_from_another_site(const RequestHeader& header, std::string_view path) {
    const bool other_site = field_is(header, "Sec-Fetch-Site", "cross-site") || field_is(header, "Sec-Fetch-Site", "same-site");
    return other_site && !opens_the_page(header, path);
}

}  // namespace glimmerdeck::http
