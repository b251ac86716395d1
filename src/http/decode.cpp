// Request decoding shared by the endpoints: JSON content type and bodies, percent-escapes, numbers.

#include "http/decode.hpp"

#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <charconv>

namespace glimmerdeck::http {

namespace {

// ---- Content type -------------------------------------------------------------------------

bool is_visible_ascii(std::string_view text) {
    // Tab and printable ASCII only, so control bytes and bytes at or above 0x80 fail whether char
    // is signed or not.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

// The HTTP token characters: letters, digits and the listed punctuation.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Consumes the longest run of token characters from the front of `text`; an empty result means
// `text` did not start with one.
std::string_view take_token(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() && is_token_char(text[length])) ++length;
    const std::string_view token = text.substr(0, length);
    text.remove_prefix(length);
    return token;
}

// ASCII-only folding, so the locale never changes how media type names compare.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// A quoted-string parameter value, backslash escapes included; false when unterminated.
bool skip_quoted_string(std::string_view& text) {
    // Starts at 1 because text[0] is the opening quote. A backslash skips the next character, so
    // an escaped quote does not close the string. For `"a\"b"; x=y` the prefix through the closing
    // quote is removed, leaving `; x=y`.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            text.remove_prefix(i + 1);
            return true;
        }
    }
    return false;
}

// `; name=value` pairs after the subtype; empty pairs are tolerated.
bool are_valid_parameters(std::string_view text) {
    while (true) {
        text = trim_spaces(text);
        if (text.empty()) return true;
        if (text.front() != ';') return false;
        text.remove_prefix(1);
        text = trim_spaces(text);
        // Skips empty parameters such as `;;` or a trailing `;`.
        if (text.empty() || text.front() == ';') continue;
        // The name must be followed directly by '='; a space before or after it fails the token
        // check.
        if (take_token(text).empty() || text.empty() || text.front() != '=') return false;
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '"') {
            if (!skip_quoted_string(text)) return false;
        } else if (take_token(text).empty()) {
            return false;
        }
    }
}

// "Application/Vnd.Api+JSON; charset=utf-8" passes. "application/+json" fails because the subtype
// must be longer than the suffix. "text/json" fails on the type.
bool is_json_media_type(std::string_view value) {
    std::string_view rest = trim_spaces(value);
    const std::string_view type = take_token(rest);
    if (type.empty() || rest.empty() || rest.front() != '/') return false;
    rest.remove_prefix(1);
    const std::string_view subtype = take_token(rest);
    if (subtype.empty() || !are_valid_parameters(rest)) return false;
    constexpr std::string_view suffix = "+json";
    const bool json_subtype =
        iequals(subtype, "json") ||
        (subtype.size() > suffix.size() && iequals(subtype.substr(subtype.size() - suffix.size()), suffix));
    return iequals(type, "application") && json_subtype;
}

// Returns -1 for a non-hex character, so callers test both digits before using either.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A missing Content-Type also gets the 415.
std::optional<Response> reject_non_json_content_type(const RequestHeader& header) {
    const auto field = header.find(beast_http::field::content_type);
    if (field != header.end() && is_visible_ascii(field->value()) && is_json_media_type(field->value())) {
        return std::nullopt;
    }
    return text_response(Status::unsupported_media_type, "Expected request with `Content-Type: application/json`");
}

boost::asio::awaitable<std::variant<std::string, Response>> read_json_body(Request& request, std::size_t limit) {
    if (auto rejection = reject_non_json_content_type(request.header)) co_return std::move(*rejection);

    // A declared length over the limit is refused before any body is read. A value that does not
    // parse as a number is left to the limit in read_all.
    const auto length_field = request.header.find(beast_http::field::content_length);
    if (length_field != request.header.end()) {
        const std::string_view text = length_field->value();
        std::uint64_t length = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), length);
        const bool too_long = result.ec == std::errc::result_out_of_range ||
                              (result.ec == std::errc() && length > limit);
        if (too_long) {
            co_return text_response(Status::payload_too_large,
                                    "Failed to buffer the request body: length limit exceeded");
        }
    }

    // The limit is enforced here as well, for bodies without a Content-Length.
    BodyRead read = co_await request.body.read_all(limit);
    switch (read.outcome) {
        case BodyRead::Outcome::complete: break;
        case BodyRead::Outcome::too_large:
            co_return text_response(Status::payload_too_large,
                                    "Failed to buffer the request body: length limit exceeded");
        case BodyRead::Outcome::failed:
            co_return text_response(Status::bad_request, "Failed to buffer the request body: " + read.error_text);
    }
    co_return std::move(read.data);
}

// Example: "a%2Fb+c" with plus_is_space gives "a/b c". "100%" and "%zz" keep their '%'. The
// decoded bytes are not checked for UTF-8.
std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(plus_is_space && c == '+' ? ' ' : c);
        }
    }
    return bytes;
}

// A malformed escape makes make_pct_string_view fail, giving nullopt. With space_as_plus, decode
// turns '+' into a space.
std::optional<std::string> strict_percent_decode(std::string_view text, bool plus_is_space) {
    // Boost.URL's own view, built from pointer and size: its conversion from std::string_view
    // measures the text with strlen, which would run past the end of a view into the request.
    const auto escaped = boost::urls::make_pct_string_view(boost::urls::string_view(text.data(), text.size()));
    if (!escaped) return std::nullopt;
    boost::urls::encoding_opts options;
    options.space_as_plus = plus_is_space;
    return escaped->decode(options);
}

// Split here rather than with Boost.URL 1.81, whose query iterator reads the last value past
// the end of a view that is not followed by a NUL.
std::vector<QueryPair> split_query(std::string_view query) {
    // Example: "a=1&&b&c=" gives {a,"1",true}, {b,"",false} and {c,"",true}. The views point into
    // `query`, which must outlive the pairs.
    std::vector<QueryPair> pairs;
    while (!query.empty()) {
        // When there is no '&', find returns npos and min makes the pair the whole rest.
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        // Drops the pair and its '&'. On the last pair, min keeps the removal within the text.
        query.remove_prefix(std::min(end + 1, query.size()));
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            pairs.push_back({pair, {}, false});
        else
            pairs.push_back({pair.substr(0, equals), pair.substr(equals + 1), true});
    }
    return pairs;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    // std::from_chars rejects a '+' for unsigned types, so one is stripped here. The digit check
    // then refuses a second '+', a '-' and spaces.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // An out-of-range result refuses values past 64 bits: "+42" gives 42, but
    // "18446744073709551616" gives nullopt.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

Response invalid_url(std::string_view sentence) {
    return text_response(Status::bad_request, "Invalid URL: " + std::string(sentence));
}

// The message quotes the raw, still-escaped segment and its index.
Response not_utf8(std::size_t index, std::string_view segment) {
    return invalid_url("Cannot parse value at index " + std::to_string(index) + " with value `" +
                       std::string(segment) + "`: percent-decoded it is not valid UTF-8");
}

}  // namespace glimmerdeck::http
