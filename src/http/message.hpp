#pragma once
// What a handler sees of a request and what it gives back.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "os/unique_fd.hpp"

namespace glimmerdeck::http {

namespace beast_http = boost::beast::http;
using Status = beast_http::status;
using Fields = beast_http::fields;
using RequestHeader = beast_http::request_header<>;

// Outcome of reading a request body with a size limit.
struct BodyRead {
    enum class Outcome { complete, too_large, failed };
    Outcome outcome = Outcome::complete;
    std::string data;        // the body, when complete
    std::string error_text;  // the reader's error, when failed or too large
};

// Reads the body of the request being handled; the connection drains whatever is left unread.
class BodySource {
public:
    virtual ~BodySource() = default;
    virtual boost::asio::awaitable<BodyRead> read_all(std::size_t limit) = 0;
};

struct Request {
    const RequestHeader& header;
    std::string_view path;                 // target before '?', as received
    std::string_view query;                // target after the first '?', empty without one
    std::vector<std::string_view> params;  // path parameters in route order, still percent-encoded
    BodySource& body;

    bool is_head() const { return header.method() == beast_http::verb::head; }
};

// A byte range of an open file, sent with sendfile.
struct FileBody {
    UniqueFd file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A text shared by every answer that sends it (a cached body), never copied per connection.
using SharedText = std::shared_ptr<const std::string>;

// No body; a static byte span (embedded files); an owned text; a shared text; a file range.
using Body = std::variant<std::monostate, std::string_view, std::string, SharedText, FileBody>;

struct Response {
    Status status = Status::ok;
    Fields headers;  // sent in insertion order; the server adds Content-Length
    Body body;
};

using Handler = std::function<boost::asio::awaitable<Response>(Request&)>;

inline constexpr std::string_view content_type_text = "text/plain; charset=utf-8";
inline constexpr std::string_view content_type_json = "application/json";

Response empty_response(Status status);
Response text_response(Status status, std::string text);
Response json_response(Status status, std::string json);

}  // namespace glimmerdeck::http
