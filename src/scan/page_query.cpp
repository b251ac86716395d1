// Reading `offset` and `limit` from a query, and the session id from a path segment.

#include "scan/page_query.hpp"

#include <boost/url/params_view.hpp>
#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "records/scan_json.hpp"

namespace glimmerdeck {

namespace {

http::Response query_refused(std::string_view reason) {
    return http::text_response(http::Status::bad_request, "Failed to deserialize query string: " + std::string(reason));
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
    // This Boost.URL reads the view given to params_view up to a NUL, past its end (and crashes on
    // an empty one), so it gets a terminated copy of the query.
    const std::string text(query);
    try {
        for (const boost::urls::param& param : boost::urls::params_view(text, options)) {
            const bool is_offset = param.key == "offset";
            if (!is_offset && param.key != "limit") continue;
            std::optional<std::uint64_t>& slot = is_offset ? offset : limit;
            if (slot) return query_refused("duplicate field `" + param.key + "`");
            slot = whole_number(param.value);
            if (!slot) return query_refused("`" + param.key + "` must be a whole number");
        }
    } catch (const boost::system::system_error& error) {
        return query_refused(error.code().message());
    }
    if (limit && *limit > largest_page_size)
        return query_refused("`limit` must be at most " + std::to_string(largest_page_size));
    return PageQuery{offset.value_or(0), limit ? static_cast<std::size_t>(*limit) : default_page_size};
}

std::variant<std::string, http::Response> decode_scan_id(std::string_view segment) {
    const auto escaped = boost::urls::make_pct_string_view(segment);
    if (!escaped)
        return http::text_response(http::Status::bad_request,
                                   "Invalid URL: Cannot parse value at index 0 with value `" + std::string(segment) + "`");
    return escaped->decode();
}

}  // namespace glimmerdeck
