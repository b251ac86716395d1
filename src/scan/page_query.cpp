// Reading `offset` and `limit` from a query, and the session id from a path segment.

#include "scan/page_query.hpp"

#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

#include "records/scan_json.hpp"

namespace glimmerdeck {

namespace {

http::Response query_refused(std::string_view reason) {
    return http::text_response(http::Status::bad_request, "Failed to deserialize query string: " + std::string(reason));
}

// Boost.URL's own view of a text. Its conversion from std::string_view measures the text with
// strlen, which runs past the end of a view into a request's bytes.
boost::urls::string_view url_text(std::string_view text) { return {text.data(), text.size()}; }

// The percent-decoded text, or nothing for a malformed escape.
std::optional<std::string> decoded(std::string_view text, boost::urls::encoding_opts options = {}) {
    const auto escaped = boost::urls::make_pct_string_view(url_text(text));
    if (!escaped) return std::nullopt;
    return escaped->decode(options);
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

std::variant<PageQuery, http::Response> decode_page_query(std::string_view query) {
    std::optional<std::uint64_t> offset, limit;
    boost::urls::encoding_opts options;
    options.space_as_plus = true;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        const auto key = decoded(pair.substr(0, equals), options);
        const auto value = decoded(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), options);
        if (!key || !value) return query_refused("invalid percent escape");
        const bool is_offset = *key == "offset";
        if (!is_offset && *key != "limit") continue;
        std::optional<std::uint64_t>& slot = is_offset ? offset : limit;
        if (slot) return query_refused("duplicate field `" + *key + "`");
        slot = whole_number(*value);
        if (!slot) return query_refused("`" + *key + "` must be a whole number");
    }
    if (limit && *limit > largest_page_size)
        return query_refused("`limit` must be at most " + std::to_string(largest_page_size));
    return PageQuery{offset.value_or(0), limit ? static_cast<std::size_t>(*limit) : default_page_size};
}

std::variant<std::string, http::Response> decode_scan_id(std::string_view segment) {
    auto scan_id = decoded(segment);
    if (!scan_id)
        return http::text_response(http::Status::bad_request,
                                   "Invalid URL: Cannot parse value at index 0 with value `" + std::string(segment) + "`");
    return std::move(*scan_id);
}

}  // namespace glimmerdeck
