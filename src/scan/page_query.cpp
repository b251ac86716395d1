// Reading `offset` and `limit` from a query, and the session id from a path segment.

#include "scan/page_query.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "http/decode.hpp"
#include "records/scan_json.hpp"

namespace glimmerdeck {

namespace {

// Every refusal of the query is a 400 in plain text, with the reason after a fixed prefix.
http::Response query_refused(std::string_view reason) {
    return http::text_response(http::Status::bad_request, "Failed to deserialize query string: " + std::string(reason));
}

// Only a non-empty run of ASCII digits gets as far as from_chars, so a sign, a space, a fraction
// or an empty value is refused. A run too long for 64 bits fails inside from_chars; for example,
// "18446744073709551616" gives nullopt.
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
    for (const auto& pair : http::split_query(query)) {
        // Key and value are both decoded before the key is looked at, so a bad escape refuses the
        // whole query even under a key that would be ignored.
        const auto key = http::strict_percent_decode(pair.key, true);
        const auto value = http::strict_percent_decode(pair.value, true);
        if (!key || !value) return query_refused("invalid percent escape");
        const bool is_offset = *key == "offset";
        if (!is_offset && *key != "limit") continue;
        std::optional<std::uint64_t>& slot = is_offset ? offset : limit;
        // A second `offset` or `limit` is refused even when it repeats the same value.
        if (slot) return query_refused("duplicate field `" + *key + "`");
        slot = whole_number(*value);
        if (!slot) return query_refused("`" + *key + "` must be a whole number");
    }
    // The cap is checked only after the loop, so the cast below only narrows values no larger than
    // largest_page_size. A `limit` of 0 passes.
    if (limit && *limit > largest_page_size)
        return query_refused("`limit` must be at most " + std::to_string(largest_page_size));
    return PageQuery{offset.value_or(0), limit ? static_cast<std::size_t>(*limit) : default_page_size};
}

std::variant<std::string, http::Response> decode_scan_id(std::string_view segment) {
    auto scan_id = http::strict_percent_decode(segment, false);
    // A malformed escape echoes the raw, undecoded segment back in the message.
    if (!scan_id)
        return http::text_response(http::Status::bad_request,
                                   "Invalid URL: Cannot parse value at index 0 with value `" + std::string(segment) + "`");
    return std::move(*scan_id);
}

}  // namespace glimmerdeck
