#pragma once
// A raw HTTP/1.1 client over a real socket: the test writes the exact bytes of a request.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct HttpResponse {
    unsigned status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    std::string body;

    // The first value of a header (case-insensitive name), if present.
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> header_names() const;  // lower case, in order
};

class HttpConnection {
public:
    explicit HttpConnection(std::uint16_t port);
    void send(std::string_view bytes);
    // Reads one response; `head_request` tells the parser not to expect a body.
    HttpResponse receive(bool head_request = false);
    // The same, or nothing when the whole response has not arrived within `wait`.
    std::optional<HttpResponse> receive_within(std::chrono::milliseconds wait, bool head_request = false);
    // True when the server closes the connection within `wait` without sending anything more.
    bool closed_by_server(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

    boost::asio::ip::tcp::socket& socket() { return socket_; }

private:
    boost::asio::io_context context_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// "METHOD target HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra header lines + "Content-Length" when a body is given.
std::string request_text(std::string_view method, std::string_view target,
                         const std::vector<std::pair<std::string, std::string>>& headers = {},
                         std::optional<std::string_view> body = std::nullopt);

// One request on a fresh connection.
HttpResponse send_request(std::uint16_t port, std::string_view method, std::string_view target,
                          const std::vector<std::pair<std::string, std::string>>& headers = {},
                          std::optional<std::string_view> body = std::nullopt);

// POST /api/scan with a JSON body.
HttpResponse post_scan(std::uint16_t port, std::string_view json_body);

// `text` as a JSON string literal, for building request bodies.
std::string json_quote(std::string_view text);

}  // namespace test_support
