// Decoding scan request bodies: content types, sizes, JSON errors.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <ostream>
#include <string>

#include "http/decode.hpp"
#include "scan/scan_request.hpp"
#include "printable_bytes.hpp"

namespace glimmerdeck {
using namespace http;
namespace {

// Prefix of every message for a body that is not well-formed JSON; each case built with it expects
// bad_request.
constexpr std::string_view syntax_prefix = "Failed to parse the request body as JSON: ";
// Prefix for a body that is valid JSON but has the wrong shape or types; each case built with it
// expects unprocessable_entity, so the two kinds of failure differ in both status and text.
constexpr std::string_view data_prefix = "Failed to deserialize the JSON body into the target type: ";

// Also checks, as a side effect, that the response is sent as content_type_text. When the body
// variant holds no string it returns a placeholder, so the caller's EXPECT_EQ fails with a
// readable value instead of std::get throwing.
std::string text_of(const Response& response) {
    EXPECT_EQ(response.headers[beast_http::field::content_type], content_type_text);
    const auto* text = std::get_if<std::string>(&response.body);
    return text ? *text : "<not a text body>";
}

// Name generator for INSTANTIATE_TEST_SUITE_P, so each generated test is named after its case's
// name field. gtest requires these names to be unique within one instantiation and made only of
// letters, digits and underscores.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& tested) {
    return tested.param.name;
}

// ---- Content type ----

struct ContentTypeCase {
    // nullptr leaves the header unset, which is a different case from "" (a header that is present
    // but empty).
    const char* value;  // nullptr: no header
    bool accepted;
};

// Shows the case in gtest failure output: the value is quoted after passing through printable, and
// the no-header case prints as none.
void PrintTo(const ContentTypeCase& c, std::ostream* out) {
    *out << (c.value ? '"' + printable(c.value) + '"' : std::string("none"));
}

// The instantiation below gives no name generator, so these tests are numbered by their position
// in the Values list. Inserting a case renumbers every case after it.
class ContentType : public ::testing::TestWithParam<ContentTypeCase> {};

// The accepted cases show the rule. The media type must be application/json, or
// application/<something>+json with a non-empty part before +json, compared case-insensitively.
// Parameters are optional, and a quoted value may contain ';'. A missing or empty header is
// rejected, as are a bare parameter name, an unclosed quote, text after the type and non-ASCII
// bytes.
TEST_P(ContentType, AcceptsOnlyJsonMediaTypes) {
    RequestHeader header;
    if (GetParam().value) header.set(beast_http::field::content_type, GetParam().value);
    const auto rejection = reject_non_json_content_type(header);
    // Accepted means no rejection was returned. ASSERT stops the test on a mismatch, so the block
    // below runs only for cases expected to be rejected.
    ASSERT_EQ(!rejection.has_value(), GetParam().accepted);
    if (rejection) {
        // Every rejection carries the same status and fixed text, whichever part of the header was
        // wrong.
        EXPECT_EQ(rejection->status, Status::unsupported_media_type);
        EXPECT_EQ(text_of(*rejection), "Expected request with `Content-Type: application/json`");
    }
}

// Near misses a prefix or substring match would wrongly accept: application/jsonp and
// application/json-patch begin with application/json, and application/+json has an empty part
// before +json.
INSTANTIATE_TEST_SUITE_P(Cases, ContentType, ::testing::Values(
    ContentTypeCase{"application/json", true},
    ContentTypeCase{"application/json; charset=utf-8", true},
    ContentTypeCase{"application/json;charset=\"utf-8\"", true},
    ContentTypeCase{"Application/JSON", true},
    ContentTypeCase{"application/vnd.api+json", true},
    ContentTypeCase{"application/ld+json; profile=\"a; b\"", true},
    ContentTypeCase{"application/json;", true},
    ContentTypeCase{nullptr, false},
    ContentTypeCase{"", false},
    ContentTypeCase{"text/plain", false},
    ContentTypeCase{"text/json", false},
    ContentTypeCase{"application/xml", false},
    ContentTypeCase{"application/jsonp", false},
    ContentTypeCase{"application/json-patch", false},
    ContentTypeCase{"application/+json", false},
    ContentTypeCase{"application", false},
    ContentTypeCase{"application/", false},
    ContentTypeCase{"json", false},
    ContentTypeCase{"application/json; charset", false},
    ContentTypeCase{"application/json; charset=\"utf-8", false},
    ContentTypeCase{"application/json x", false},
    ContentTypeCase{"application/json\xC3\xA9", false}));

// ---- Body ----

struct BodyCase {
    std::string name;
    std::string body;
    // Any status other than ok sends the test down the error branch. Syntax cases use bad_request
    // and shape cases use unprocessable_entity.
    Status status;            // ok: decodes
    std::string expected;     // the path when it decodes, otherwise the whole message
    // Defaults to false, so every case that omits it expects recursive to be false. This includes
    // ok cases whose JSON leaves recursive out, which therefore also check the decoder's default.
    bool recursive = false;
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class ScanBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ScanBody, DecodesOrExplains) {
    const BodyCase& c = GetParam();
    // parse_scan_request yields either the decoded ScanRequest or a finished error Response. The
    // test checks which alternative it holds against the expected status.
    auto result = parse_scan_request(c.body);
    if (c.status == Status::ok) {
        const auto* request = std::get_if<ScanRequest>(&result);
        // On an unexpected failure, the streamed text_of shows the decoder's message (and checks
        // its content type).
        ASSERT_NE(request, nullptr) << text_of(std::get<Response>(result));
        EXPECT_EQ(request->path, c.expected);
        EXPECT_EQ(request->recursive, c.recursive);
    } else {
        const auto* response = std::get_if<Response>(&result);
        // Marks that decoding succeeded even though an error was expected.
        ASSERT_NE(response, nullptr) << "decoded";
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(text_of(*response), c.expected);
    }
}

// For example, nested_arrays(2) gives {"x":[[]],"path":"/p"}. The arrays sit inside the outer
// object, so depth 127 means 128 nesting levels and still decodes, while depth 128 exceeds the
// limit. TooDeep reports column 133: five characters of {"x": plus 128 brackets. The parser stops
// at the 128th '[', which is why TooDeepUnclosed reports the same column despite 100000 brackets.
std::string nested_arrays(std::size_t depth) {
    return R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"path":"/p"})";
}

const auto accepted = ::testing::Values(
    BodyCase{"OnlyPath", R"({"path":"/p"})", Status::ok, "/p"},
    BodyCase{"PathAndRecursive", R"({"path":"/p","recursive":true})", Status::ok, "/p", true},
    BodyCase{"RecursiveFirst", R"({"recursive":true,"path":"/p"})", Status::ok, "/p", true},
    BodyCase{"RecursiveFalse", R"({"path":"/p","recursive":false})", Status::ok, "/p"},
    BodyCase{"ExtraKeyString", R"({"path":"/p","recursive":true,"x":"s"})", Status::ok, "/p", true},
    BodyCase{"ExtraKeyNumber", R"({"path":"/p","recursive":true,"x":-1.5e3})", Status::ok, "/p", true},
    BodyCase{"ExtraKeyNull", R"({"x":null,"path":"/p"})", Status::ok, "/p"},
    BodyCase{"ExtraKeyNested", R"({"x":{"path":1,"path":[2]},"path":"/p","y":[{"recursive":"no"}]})", Status::ok,
             "/p"},
    BodyCase{"ExtraKeyRepeated", R"({"x":1,"x":2,"path":"/p"})", Status::ok, "/p"},
    BodyCase{"ArrayOfTwo", R"(["/p",true])", Status::ok, "/p", true},
    BodyCase{"ArrayOfOne", R"(["/p"])", Status::ok, "/p"},
    BodyCase{"WhiteSpaceAround", " \t\r\n{ \"path\" : \"/p\" }\r\n\t ", Status::ok, "/p"},
    BodyCase{"EscapedKey", R"({"pa\u0074h":"/p"})", Status::ok, "/p"},
    BodyCase{"EscapedText", R"({"path":"/a \"b\"\\c\u00e9\ud83c\udf9e"})", Status::ok,
             "/a \"b\"\\c\xC3\xA9\xF0\x9F\x8E\x9E"},
    BodyCase{"RawUtf8", "{\"path\":\"/\xC3\xA9t\xC3\xA9\"}", Status::ok, "/\xC3\xA9t\xC3\xA9"},
    BodyCase{"EmptyPath", R"({"path":""})", Status::ok, ""},
    BodyCase{"DeepestAllowed", nested_arrays(127), Status::ok, "/p"});

INSTANTIATE_TEST_SUITE_P(Accepted, ScanBody, accepted, case_name<BodyCase>);

const auto syntax_errors = ::testing::Values(
    BodyCase{"Empty", "", Status::bad_request, std::string(syntax_prefix) + "EOF while parsing a value at line 1 column 0"},
    BodyCase{"OnlySpaces", "  \n ", Status::bad_request,
             std::string(syntax_prefix) + "EOF while parsing a value at line 2 column 1"},
    BodyCase{"Unterminated", R"({"path":"/p")", Status::bad_request,
             std::string(syntax_prefix) + "EOF while parsing a value at line 1 column 12"},
    BodyCase{"TextAfterObject", R"({"path":"/p"} x)", Status::bad_request,
             std::string(syntax_prefix) + "trailing characters at line 1 column 15"},
    BodyCase{"SecondObject", R"({"path":"/p"}{})", Status::bad_request,
             std::string(syntax_prefix) + "trailing characters at line 1 column 14"},
    BodyCase{"ThirdElement", R"(["/p",true,false])", Status::bad_request,
             std::string(syntax_prefix) + "trailing characters at line 1 column 16"},
    BodyCase{"ThirdElementArray", R"(["/p",true,[]])", Status::bad_request,
             std::string(syntax_prefix) + "trailing characters at line 1 column 12"},
    BodyCase{"TrailingComma", R"({"path":"/p",})", Status::bad_request,
             std::string(syntax_prefix) + "syntax error at line 1 column 14"},
    BodyCase{"SingleQuotes", R"({"path":'/p'})", Status::bad_request,
             std::string(syntax_prefix) + "syntax error at line 1 column 9"},
    BodyCase{"InvalidUtf8", "{\"path\":\"\xFF\"}", Status::bad_request,
             std::string(syntax_prefix) + "syntax error at line 1 column 10"},
    BodyCase{"TooDeep", nested_arrays(128), Status::bad_request,
             std::string(syntax_prefix) + "recursion limit exceeded at line 1 column 133"},
    BodyCase{"TooDeepUnclosed", R"({"x":)" + std::string(100000, '['), Status::bad_request,
             std::string(syntax_prefix) + "recursion limit exceeded at line 1 column 133"});

INSTANTIATE_TEST_SUITE_P(Syntax, ScanBody, syntax_errors, case_name<BodyCase>);

// Messages put the offending field first and point at the end of the offending value. In
// {"path":-5}, the -5 ends at column 10. A missing field is reported at the closing brace, and a
// duplicate at the closing quote of its second key (column 19 in DuplicatePath).
// 18446744073709551616 is 2^64, too big for a 64-bit integer, so it is reported as floating point.
const auto data_errors = ::testing::Values(
    BodyCase{"EmptyArray", "[]", Status::unprocessable_entity,
             std::string(data_prefix) + "invalid length 0, expected struct ScanRequest with 2 elements at line 1 column 2"},
    BodyCase{"EmptyObject", "{}", Status::unprocessable_entity,
             std::string(data_prefix) + "missing field `path` at line 1 column 2"},
    BodyCase{"OnlyRecursive", R"({"recursive":true})", Status::unprocessable_entity,
             std::string(data_prefix) + "missing field `path` at line 1 column 18"},
    BodyCase{"PathOnlyNested", R"({"x":{"path":"/p"}})", Status::unprocessable_entity,
             std::string(data_prefix) + "missing field `path` at line 1 column 19"},
    BodyCase{"DuplicatePath", R"({"path":"/a","path":"/b"})", Status::unprocessable_entity,
             std::string(data_prefix) + "duplicate field `path` at line 1 column 19"},
    BodyCase{"DuplicateRecursive", R"({"path":"/a","recursive":true,"recursive":true})",
             Status::unprocessable_entity, std::string(data_prefix) + "duplicate field `recursive` at line 1 column 41"},
    BodyCase{"RecursiveString", R"({"path":"/p","recursive":"yes"})", Status::unprocessable_entity,
             std::string(data_prefix) + R"(recursive: invalid type: string "yes", expected a boolean at line 1 column 30)"},
    BodyCase{"RecursiveNull", R"({"path":"/p","recursive":null})", Status::unprocessable_entity,
             std::string(data_prefix) + "recursive: invalid type: null, expected a boolean at line 1 column 29"},
    BodyCase{"RecursiveNumber", R"({"path":"/p","recursive":1})", Status::unprocessable_entity,
             std::string(data_prefix) + "recursive: invalid type: integer `1`, expected a boolean at line 1 column 26"},
    BodyCase{"PathInteger", R"({"path":-5})", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: integer `-5`, expected a string at line 1 column 10"},
    BodyCase{"PathFloat", R"({"path":1.5})", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: floating point `1.5`, expected a string at line 1 column 11"},
    BodyCase{"PathHugeInteger", R"({"path":18446744073709551616})", Status::unprocessable_entity,
             std::string(data_prefix) +
                 "path: invalid type: floating point `18446744073709551616.0`, expected a string at line 1 column 28"},
    BodyCase{"PathBoolean", R"({"path":false})", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: boolean `false`, expected a string at line 1 column 13"},
    BodyCase{"PathNull", R"({"path":null})", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: null, expected a string at line 1 column 12"},
    BodyCase{"PathArray", R"({"path":["/p"]})", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: a sequence, expected a string at line 1 column 9"},
    BodyCase{"PathObject", R"({"path":{}})", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: a map, expected a string at line 1 column 9"},
    BodyCase{"ArrayPathNumber", "[7]", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: integer `7`, expected a string at line 1 column 2"},
    BodyCase{"ArrayRecursiveString", R"(["/p","yes"])", Status::unprocessable_entity,
             std::string(data_prefix) + R"(recursive: invalid type: string "yes", expected a boolean at line 1 column 11)"},
    BodyCase{"TopLevelString", R"("/p\n")", Status::unprocessable_entity,
             std::string(data_prefix) + R"(invalid type: string "/p\n", expected struct ScanRequest at line 1 column 6)"},
    BodyCase{"TopLevelNumber", "42", Status::unprocessable_entity,
             std::string(data_prefix) + "invalid type: integer `42`, expected struct ScanRequest at line 1 column 2"},
    BodyCase{"TopLevelTrue", "true", Status::unprocessable_entity,
             std::string(data_prefix) + "invalid type: boolean `true`, expected struct ScanRequest at line 1 column 4"},
    BodyCase{"TopLevelNull", " null", Status::unprocessable_entity,
             std::string(data_prefix) + "invalid type: null, expected struct ScanRequest at line 1 column 5"},
    BodyCase{"PositionOnLaterLine", "{\n  \"path\": 7\n}", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: integer `7`, expected a string at line 2 column 11"},
    // The first problem wins, even with a syntax error further on.
    BodyCase{"TypeBeforeSyntax", R"({"path":1,)", Status::unprocessable_entity,
             std::string(data_prefix) + "path: invalid type: integer `1`, expected a string at line 1 column 9"});

INSTANTIATE_TEST_SUITE_P(Data, ScanBody, data_errors, case_name<BodyCase>);

// ---- The whole pipeline ----

class FakeBody : public BodySource {
public:
    // Keeps a canned result; every call to read_all returns a copy of it.
    explicit FakeBody(BodyRead result) : result_(std::move(result)) {}

    // Records each call and its limit, so the pipeline tests can check whether the body was read,
    // and with what bound, without a real stream.
    boost::asio::awaitable<BodyRead> read_all(std::size_t limit) override {
        ++reads;
        last_limit = limit;
        co_return result_;
    }

    int reads = 0;
    // Limit passed to the latest read_all call; stays 0 if the body was never read.
    std::size_t last_limit = 0;

private:
    BodyRead result_;
};

// A successful read carrying data; the last member, empty here, carries the reader's error text in
// failure cases.
BodyRead complete(std::string data) { return {BodyRead::Outcome::complete, std::move(data), {}}; }

// A POST header for /api/scan paired with a FakeBody. Both are public so a test can add headers
// such as Content-Length, or inspect the reads, around run().
struct Pipeline {
    RequestHeader header;
    FakeBody body;

    // Passing nullptr for content_type leaves the header absent.
    explicit Pipeline(BodyRead read, const char* content_type = "application/json") : body(std::move(read)) {
        header.method(beast_http::verb::post);
        header.target("/api/scan");
        if (content_type) header.set(beast_http::field::content_type, content_type);
    }

    // Runs decode_scan_request to completion on a private io_context. With use_future, co_spawn
    // returns a future. io.run() drives the coroutine until no work remains, and get() then
    // returns its result or rethrows any exception it raised.
    std::variant<ScanRequest, Response> run() {
        Request request{header, "/api/scan", "", {}, body};
        boost::asio::io_context io;
        auto future = boost::asio::co_spawn(io, decode_scan_request(request), boost::asio::use_future);
        io.run();
        return future.get();
    }
};

TEST(DecodeScanRequest, ReadsTheBodyWithTheLimitAndDecodesIt) {
    Pipeline pipeline(complete(R"({"path":"/p","recursive":true})"));
    auto result = pipeline.run();
    ASSERT_TRUE(std::holds_alternative<ScanRequest>(result));
    EXPECT_EQ(std::get<ScanRequest>(result).path, "/p");
    EXPECT_TRUE(std::get<ScanRequest>(result).recursive);
    // Confirms the body is read with the scan limit rather than an unbounded or default one.
    EXPECT_EQ(pipeline.body.last_limit, scan_body_limit);
    // Pins the limit at 2097152 = 2 × 1024 × 1024. The failure cases hardcode 2097152 and 2097153,
    // so they depend on this value.
    EXPECT_EQ(scan_body_limit, 2097152u);
}

TEST(DecodeScanRequest, ContentTypeIsCheckedBeforeTheBody) {
    Pipeline pipeline(complete("not json"), "text/plain");
    // With a declared length over the limit as well, a payload_too_large answer would show the
    // size check ran first. Getting unsupported_media_type shows the content type is checked
    // earlier.
    pipeline.header.set(beast_http::field::content_length, "3000000");
    auto result = pipeline.run();
    ASSERT_TRUE(std::holds_alternative<Response>(result));
    EXPECT_EQ(std::get<Response>(result).status, Status::unsupported_media_type);
    // Zero reads shows the body was never requested from the source.
    EXPECT_EQ(pipeline.body.reads, 0);
}

struct FailureCase {
    std::string name;
    const char* content_length;  // nullptr: none
    BodyRead read;
    Status status;
    std::string message;
    // Expected number of read_all calls: 0 when the headers alone decide the answer.
    int reads;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DecodeScanRequestFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DecodeScanRequestFailure, AnswersWithTheStepThatFailed) {
    const FailureCase& c = GetParam();
    Pipeline pipeline(c.read);
    // Content-Length is set only when the case gives one, so the reader-driven cases run with no
    // declared length.
    if (c.content_length) pipeline.header.set(beast_http::field::content_length, c.content_length);
    auto result = pipeline.run();
    ASSERT_TRUE(std::holds_alternative<Response>(result));
    EXPECT_EQ(std::get<Response>(result).status, c.status);
    EXPECT_EQ(text_of(std::get<Response>(result)), c.message);
    EXPECT_EQ(pipeline.body.reads, c.reads);
}

// The same text is used whether the declared length was too large or the reader itself reported
// too_large.
const std::string too_large = "Failed to buffer the request body: length limit exceeded";

// A declared length above the limit, even one too large for 64 bits, is refused without reading. A
// length exactly at the limit is still read. A failed read answers bad_request, with the reader's
// own error text after the buffering prefix.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeScanRequestFailure, ::testing::Values(
    FailureCase{"DeclaredLengthOverLimit", "2097153", complete(R"({"path":"/p"})"), Status::payload_too_large,
                too_large, 0},
    FailureCase{"DeclaredLengthBeyond64Bits", "99999999999999999999999", complete(R"({"path":"/p"})"),
                Status::payload_too_large, too_large, 0},
    FailureCase{"ReaderHitsLimit", nullptr, {BodyRead::Outcome::too_large, {}, "length limit exceeded"},
                Status::payload_too_large, too_large, 1},
    FailureCase{"ReaderFails", "20", {BodyRead::Outcome::failed, {}, "end of stream"}, Status::bad_request,
                "Failed to buffer the request body: end of stream", 1},
    FailureCase{"LengthAtLimitThenBadJson", "2097152", complete("{"), Status::bad_request,
                std::string(syntax_prefix) + "EOF while parsing a value at line 1 column 1", 1},
    FailureCase{"WrongShape", nullptr, complete("[]"), Status::unprocessable_entity,
                std::string(data_prefix) + "invalid length 0, expected struct ScanRequest with 2 elements at line 1 column 2",
                1}),
    case_name<FailureCase>);

}  // namespace
}  // namespace glimmerdeck
