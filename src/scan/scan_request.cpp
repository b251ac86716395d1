// Decoding of the scan request body: JSON syntax, then the shape of a `ScanRequest`.

#include "scan/scan_request.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>

#include "http/decode.hpp"
#include "records/json_writer.hpp"

namespace glimmerdeck {

using http::Response;
using http::Status;
using http::text_response;

namespace {

namespace json = boost::json;

// Passed to the parser as max_depth. A body nested deeper stops with too_deep, which is reported
// as a 400 "recursion limit exceeded".
constexpr std::size_t json_max_depth = 128;

// The first prefix heads 400 syntax errors. The second heads 422 errors, where the JSON is well
// formed but has the wrong shape.
constexpr std::string_view syntax_prefix = "Failed to parse the request body as JSON: ";
constexpr std::string_view data_prefix = "Failed to deserialize the JSON body into the target type: ";

// A value met where a `ScanRequest` part was expected, kept only to be described.
struct FoundValue {
    // kind says which field below holds the value. The other fields keep their defaults, and
    // sequence, map and null carry nothing but the kind.
    enum class Kind { string, signed_integer, unsigned_integer, floating, boolean, null, sequence, map };
    Kind kind;
    // For a string this views the reader's text_ buffer, so it is valid only until that buffer is
    // cleared after the value is taken. It stays empty when the string's contents were not kept.
    std::string_view text = {};
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    double floating_value = 0;
    bool boolean_value = false;
};

// Shortest text of an integer or double through std::to_chars. 32 bytes holds any of these in that
// form.
template <class Number>
std::string number_text(Number number) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return std::string(digits, result.ptr);
}

// Phrases a value for the invalid type message. Strings are quoted through append_json_string,
// numbers and booleans show their value in backticks, and containers and null show only their
// kind.
std::string describe(const FoundValue& found) {
    using Kind = FoundValue::Kind;
    switch (found.kind) {
        case Kind::string: {
            std::string text = "string ";
            append_json_string(text, found.text);
            return text;
        }
        case Kind::signed_integer: return "integer `" + number_text(found.signed_value) + "`";
        case Kind::unsigned_integer: return "integer `" + number_text(found.unsigned_value) + "`";
        case Kind::floating: {
            std::string number = number_text(found.floating_value);
            // to_chars gives the shortest form, so 2.0 comes out as "2". A ".0" is added whenever
            // only sign and digits remain, giving "floating point `2.0`", while 2.5 or 1e+20 are
            // left as they are.
            if (number.find_first_not_of("-0123456789") == std::string::npos) number += ".0";
            return "floating point `" + number + "`";
        }
        case Kind::boolean: return found.boolean_value ? "boolean `true`" : "boolean `false`";
        case Kind::null: return "null";
        case Kind::sequence: return "a sequence";
        case Kind::map: return "a map";
    }
    // Reached only when kind holds a value outside the enumerators.
    return "a value";
}

// The first problem the reader meets. parse_scan_request turns it into the response and places it
// at the parser's stop plus extent.
struct Problem {
    bool is_syntax = false;  // 400 rather than 422
    std::string message;
    // Bytes from where the parser stopped to the end of the token that showed the problem.
    std::size_t extent = 0;
};

// Builds a `ScanRequest` from the parser's events. It stops the parser at the first problem;
// values it has no use for (unknown keys, anything nested) are only counted through.
class ScanRequestReader {
public:
    // basic_parser requires these limits from its handler. At the maximum the reader imposes no
    // size limits of its own.
    static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

    // Meaningful only when parsing ended without a problem. parse_scan_request moves it out.
    ScanRequest& result() { return result_; }
    const std::optional<Problem>& problem() const { return problem_; }

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }

    // Every container at any depth passes through begin_container and end_container, so depth_
    // always counts the open ones.
    bool on_object_begin(json::error_code& ec) { return begin_container(Shape::object, ec); }
    bool on_array_begin(json::error_code& ec) { return begin_container(Shape::array, ec); }
    bool on_object_end(std::size_t, json::error_code& ec) { return end_container(ec); }
    bool on_array_end(std::size_t, json::error_code& ec) { return end_container(ec); }

    // Key pieces are gathered only at depth 1, the keys of the top-level object. Keys inside
    // nested values are ignored.
    bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
        if (depth_ == 1) text_.append(part.data(), part.size());
        return true;
    }
    // A whole key at depth 1 is matched by take_key. text_ is then cleared for the next key or
    // string.
    bool on_key(json::string_view part, std::size_t, json::error_code& ec) {
        if (depth_ != 1) return true;
        text_.append(part.data(), part.size());
        const bool ok = take_key(ec);
        text_.clear();
        return ok;
    }

    bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
        if (wants_text()) text_.append(part.data(), part.size());
        return true;
    }
    bool on_string(json::string_view part, std::size_t, json::error_code& ec) {
        // An unwanted string is still taken, so its slot is claimed and checked, but without text,
        // since the slot it lands in never quotes it.
        if (!wants_text()) return take_value({.kind = FoundValue::Kind::string}, 1, ec);
        text_.append(part.data(), part.size());
        const bool ok = take_value({.kind = FoundValue::Kind::string, .text = text_}, 1, ec);
        text_.clear();
        return ok;
    }

    // Digits need no gathering: the parser hands over the finished value through on_int64,
    // on_uint64 or on_double.
    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(std::int64_t value, json::string_view, json::error_code& ec) {
        return take_value({.kind = FoundValue::Kind::signed_integer, .signed_value = value}, 0, ec);
    }
    bool on_uint64(std::uint64_t value, json::string_view, json::error_code& ec) {
        return take_value({.kind = FoundValue::Kind::unsigned_integer, .unsigned_value = value}, 0, ec);
    }
    bool on_double(double value, json::string_view, json::error_code& ec) {
        return take_value({.kind = FoundValue::Kind::floating, .floating_value = value}, 0, ec);
    }
    bool on_bool(bool value, json::error_code& ec) {
        // The extents are the byte counts of `true` (4) and `false` (5), just as null's 4 is the
        // length of `null`.
        return take_value({.kind = FoundValue::Kind::boolean, .boolean_value = value}, value ? 4 : 5, ec);
    }
    bool on_null(json::error_code& ec) { return take_value({.kind = FoundValue::Kind::null}, 4, ec); }

    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }

private:
    // The kind of the top-level container, which decides how its members map to slots.
    enum class Shape { object, array };
    // Where a value directly inside the top-level container goes.
    enum class Slot { path, recursive, skip, surplus };

    // In an object the slot comes from the last key. In an array it comes from position: element 0
    // is path, element 1 is recursive, and anything after is surplus. So ["/pics", true] reads as
    // path "/pics" with recursive true.
    Slot peek_slot() const {
        if (shape_ == Shape::object) return object_slot_;
        if (elements_ == 0) return Slot::path;
        return elements_ == 1 ? Slot::recursive : Slot::surplus;
    }

    // Unlike peek_slot, this advances the array position and records that path was given, which
    // end_container checks. In an object, seen_path_ has already been set by take_key.
    Slot claim_slot() {
        const Slot slot = peek_slot();
        if (shape_ == Shape::array) ++elements_;
        if (slot == Slot::path) seen_path_ = true;
        return slot;
    }

    // String contents are kept only where they may be used or described.
    bool wants_text() const {
        // A top-level string is kept so that the type error can quote it. Strings deeper than
        // depth 1 are never used.
        if (depth_ == 0) return true;
        if (depth_ != 1) return false;
        const Slot slot = peek_slot();
        return slot == Slot::path || slot == Slot::recursive;
    }

    // Records the problem and returns false from the callback, which makes the parser stop with an
    // error.
    bool fail(bool is_syntax, std::string message, std::size_t extent, json::error_code& ec) {
        problem_ = Problem{is_syntax, std::move(message), extent};
        ec = json::error::exception;  // any error stops the parser; problem_ says which
        return false;
    }

    // Builds, for example, "path: invalid type: integer `5`, expected a string". With an empty
    // field the prefix is left out, as happens for a top-level value.
    bool fail_type(std::string_view field, const FoundValue& found, std::string_view expected, std::size_t extent,
                   json::error_code& ec) {
        std::string message = field.empty() ? std::string() : std::string(field) + ": ";
        message += "invalid type: " + describe(found) + ", expected " + std::string(expected);
        return fail(false, std::move(message), extent, ec);
    }

    // A value directly inside the top-level container, or the top-level value itself.
    bool take_member(const FoundValue& found, std::size_t extent, json::error_code& ec) {
        switch (claim_slot()) {
            case Slot::skip: return true;
            // A third element in the top-level array is reported as a syntax error (400), not as a
            // shape error.
            case Slot::surplus: return fail(true, "trailing characters", extent, ec);
            case Slot::path:
                if (found.kind != FoundValue::Kind::string) return fail_type("path", found, "a string", extent, ec);
                // path is assigned from found.text before on_string clears text_, which that view
                // points into.
                result_.path.assign(found.text);
                return true;
            case Slot::recursive:
                if (found.kind != FoundValue::Kind::boolean) {
                    return fail_type("recursive", found, "a boolean", extent, ec);
                }
                result_.recursive = found.boolean_value;
                return true;
        }
        return true;
    }

    bool take_value(const FoundValue& found, std::size_t extent, json::error_code& ec) {
        // A bare top-level scalar such as 5 or "x" is refused as not a ScanRequest.
        if (depth_ == 0) return fail_type({}, found, "struct ScanRequest", extent, ec);
        // Values inside nested containers are walked past without any check.
        if (depth_ > 1) return true;
        return take_member(found, extent, ec);
    }

    bool begin_container(Shape shape, json::error_code& ec) {
        // The top-level container only records its shape. A container at depth 1 is itself a
        // member value, reported as a map or sequence, so "path": {} fails with "invalid type: a
        // map".
        if (depth_ == 0) {
            shape_ = shape;
        } else if (depth_ == 1) {
            const auto kind = shape == Shape::object ? FoundValue::Kind::map : FoundValue::Kind::sequence;
            if (!take_member({.kind = kind}, 1, ec)) return false;
        }
        ++depth_;
        return true;
    }

    bool end_container(json::error_code& ec) {
        // Only the close of the top-level container checks completeness. [] has no elements, and
        // {} or {"recursive":true} lacks path. An array of one element passes, leaving recursive
        // at its default.
        if (--depth_ != 0) return true;
        if (shape_ == Shape::array && elements_ == 0) {
            return fail(false, "invalid length 0, expected struct ScanRequest with 2 elements", 1, ec);
        }
        if (!seen_path_) return fail(false, "missing field `path`", 1, ec);
        return true;
    }

    // Decides where the next value goes. An unknown key sends it to skip and may repeat freely,
    // while a second path or recursive is a 422 duplicate field.
    bool take_key(json::error_code& ec) {
        bool* seen = nullptr;
        if (text_ == "path") {
            seen = &seen_path_;
            object_slot_ = Slot::path;
        } else if (text_ == "recursive") {
            seen = &seen_recursive_;
            object_slot_ = Slot::recursive;
        } else {
            object_slot_ = Slot::skip;
            return true;
        }
        if (*seen) return fail(false, "duplicate field `" + text_ + "`", 1, ec);
        *seen = true;
        return true;
    }

    ScanRequest result_;
    std::optional<Problem> problem_;
    std::size_t depth_ = 0;  // open containers
    Shape shape_ = Shape::object;
    Slot object_slot_ = Slot::skip;  // set by each key of the top-level object
    // Counts the array elements claimed so far, which also picks the next array slot.
    std::size_t elements_ = 0;       // values seen in a top-level array
    bool seen_path_ = false;
    bool seen_recursive_ = false;
    std::string text_;  // a key or string value arriving in pieces
};

// Three parser errors get fixed wording. Any other error uses the library's own message.
std::string syntax_message(const json::error_code& ec) {
    if (ec == json::error::incomplete) return "EOF while parsing a value";
    if (ec == json::error::too_deep) return "recursion limit exceeded";
    if (ec == json::error::extra_data) return "trailing characters";
    return ec.message();
}

// " at line L column C": the line and column of the last byte taken, counted from 1; column 0
// when nothing on that line was taken.
std::string position_suffix(std::string_view body, std::size_t taken) {
    const std::string_view head = body.substr(0, std::min(taken, body.size()));
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
    const std::size_t line_start = head.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? head.size() : head.size() - line_start - 1;
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

Response syntax_error(std::string_view body, std::string_view message, std::size_t taken) {
    return text_response(Status::bad_request,
                         std::string(syntax_prefix) + std::string(message) + position_suffix(body, taken));
}

}  // namespace

// The whole body goes into one write_some call with more set to false, so the parser treats the
// body's end as the end of input.
std::variant<ScanRequest, Response> parse_scan_request(std::string_view body) {
    json::parse_options options;
    options.max_depth = json_max_depth;
    json::basic_parser<ScanRequestReader> parser(options);
    json::error_code ec;
    const std::size_t stopped = parser.write_some(false, body.data(), body.size(), ec);

    // A problem recorded by the reader takes priority over ec, which then only reflects the stop
    // the reader caused.
    if (const auto& problem = parser.handler().problem()) {
        const std::size_t taken = stopped + problem->extent;
        if (problem->is_syntax) return syntax_error(body, problem->message, taken);
        return text_response(Status::unprocessable_entity,
                             std::string(data_prefix) + problem->message + position_suffix(body, taken));
    }
    // A syntax error is reported at the offending byte, which counts as taken.
    if (ec) return syntax_error(body, syntax_message(ec), stopped < body.size() ? stopped + 1 : body.size());
    // When the parser stops short of the end without an error, the leftover bytes are refused as
    // trailing characters, placed at the first of them.
    if (stopped < body.size()) return syntax_error(body, "trailing characters", stopped + 1);
    return std::move(parser.handler().result());
}

// Refusals from reading the body are passed on unchanged. A body read in full is handed to
// parse_scan_request.
boost::asio::awaitable<std::variant<ScanRequest, Response>> decode_scan_request(http::Request& request) {
    auto body = co_await http::read_json_body(request, scan_body_limit);
    if (auto* refusal = std::get_if<Response>(&body)) co_return std::move(*refusal);
    co_return parse_scan_request(std::get<std::string>(body));
}

}  // namespace glimmerdeck
