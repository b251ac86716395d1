// A raw HTTP/1.1 client over a real socket, for the API tests.

#include "http_client.hpp"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include <poll.h>

#include <cctype>
#include <stdexcept>
#include <thread>

namespace test_support {

namespace http = boost::beast::http;

// Linear scan with case-insensitive comparison. Only the first matching header's value is
// returned, so later duplicates are never seen.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (boost::beast::iequals(key, name)) return value;
    return std::nullopt;
}

// Lower-cases each name byte by byte, passing the byte to tolower as unsigned char. Order and
// duplicates are kept, so tests can check the exact sequence of headers.
std::vector<std::string> HttpResponse::header_names() const {
    std::vector<std::string> names;
    for (const auto& [key, value] : headers) {
        std::string lower = key;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(lower);
    }
    return names;
}

// Each connection owns its own io_context and connects synchronously to loopback; a refused
// connection throws.
HttpConnection::HttpConnection(std::uint16_t port) : socket_(context_) {
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
}

// Blocks until every byte is written, or throws.
void HttpConnection::send(std::string_view bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

// Blocking read of one response. body_limit(none) lifts the parser's default body cap so large
// answers parse. skip(true) for HEAD stops the parser from waiting for the body that
// content-length announces. buffer_ keeps any bytes read past this response for the next receive
// on the same connection.
HttpResponse HttpConnection::receive(bool head_request) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    parser.skip(head_request);
    http::read(socket_, buffer_, parser);
    HttpResponse response;
    const auto& message = parser.get();
    response.status = message.result_int();
    // Copies fields in wire order, duplicates included, so header_names() reflects what the server
    // sent.
    for (const auto& field : message) response.headers.emplace_back(field.name_string(), field.value());
    response.body = message.body();
    return response;
}

// Same parse as receive, but under a deadline. It polls only when buffer_ is empty, and returns
// nothing on timeout, poll failure or a read error such as end of stream. Example: with wait 500
// ms and half the response arriving at 100 ms, the next poll waits about the remaining 400 ms.
std::optional<HttpResponse> HttpConnection::receive_within(std::chrono::milliseconds wait, bool head_request) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    parser.skip(head_request);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!parser.is_done()) {
        // Bytes already in buffer_ are parsed without polling, since a poll would wait for data
        // that has already arrived.
        if (buffer_.size() == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{socket_.native_handle(), POLLIN, 0};
            // poll returns 0 on timeout and -1 on error; both give nullopt, as does a deadline
            // already passed.
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        }
        // Readable, so this does not block; it parses what is buffered first.
        boost::system::error_code error;
        http::read_some(socket_, buffer_, parser, error);
        if (error) return std::nullopt;
    }
    HttpResponse response;
    const auto& message = parser.get();
    response.status = message.result_int();
    for (const auto& field : message) response.headers.emplace_back(field.name_string(), field.value());
    response.body = message.body();
    return response;
}

// Any unparsed byte in buffer_ means the server did send more, so the answer is false. Otherwise
// SO_RCVTIMEO bounds recv by wait; for example, 2500 ms becomes 2 s plus 500000 µs. recv returns 0
// on an orderly close and -1 with ECONNRESET on a reset; both count as closed. A timeout or a
// received byte gives false, and that byte is consumed.
bool HttpConnection::closed_by_server(std::chrono::milliseconds wait) {
    if (buffer_.size() > 0) return false;
    // Poll with a short receive timeout; EOF means the server closed.
    timeval timeout{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char byte;
    const ssize_t n = ::recv(socket_.native_handle(), &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Writes the request line, then Host only when no header of that name (any case) is given, so a
// test can send its own Host. Then come the given headers in order, and Content-Length only when a
// body is present. An empty body still yields "Content-Length: 0".
std::string request_text(std::string_view method, std::string_view target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         std::optional<std::string_view> body) {
    std::string text;
    text.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
    bool has_host = false;
    for (const auto& [name, value] : headers) has_host = has_host || boost::beast::iequals(name, "host");
    if (!has_host) text.append("Host: 127.0.0.1\r\n");
    for (const auto& [name, value] : headers) text.append(name).append(": ").append(value).append("\r\n");
    if (body) text.append("Content-Length: ").append(std::to_string(body->size())).append("\r\n");
    text.append("\r\n");
    if (body) text.append(*body);
    return text;
}

// Fresh connection per request, closed when connection leaves scope. A HEAD method makes the
// parser skip the body.
HttpResponse send_request(std::uint16_t port, std::string_view method, std::string_view target,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::optional<std::string_view> body) {
    HttpConnection connection(port);
    connection.send(request_text(method, target, headers, body));
    return connection.receive(method == "HEAD");
}

// Sends the JSON body with a JSON content type; the connection is used once.
HttpResponse post_scan(std::uint16_t port, std::string_view json_body) {
    return send_request(port, "POST", "/api/scan", {{"Content-Type", "application/json"}}, json_body);
}

// Serializing a json::string produces a quoted and escaped literal, for example a"b becomes
// "a\"b".
std::string json_quote(std::string_view text) { return boost::json::serialize(boost::json::string(text)); }

}  // namespace test_support
