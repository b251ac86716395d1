#include "http/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <sys/sendfile.h>

#include <cerrno>
#include <exception>

#include "logging.hpp"

namespace glimmerdeck::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
using Parser = beast_http::request_parser<beast_http::string_body>;

// The body of the request being served, read on demand by the handler that wants it.
class ConnectionBody final : public BodySource {
public:
    ConnectionBody(beast::tcp_stream& stream, beast::flat_buffer& buffer, Parser& parser, const ServerLimits& limits)
        : stream_(stream), buffer_(buffer), parser_(parser), limits_(limits) {}

    asio::awaitable<BodyRead> read_all(std::size_t limit) override {
        co_await send_continue_if_expected();
        parser_.body_limit(limit);
        stream_.expires_after(limits_.io_timeout);
        auto [error, bytes] = co_await beast_http::async_read(stream_, buffer_, parser_, use_tuple);
        stream_.expires_never();
        if (!error) co_return BodyRead{BodyRead::Outcome::complete, std::move(parser_.get().body()), {}};
        broken_ = true;
        if (error == beast_http::error::body_limit)
            co_return BodyRead{BodyRead::Outcome::too_large, {}, "length limit exceeded"};
        co_return BodyRead{BodyRead::Outcome::failed, {}, error.message()};
    }

    // Skips a body nobody read so that the next request on the connection can be parsed.
    asio::awaitable<bool> drain() {
        if (broken_) co_return false;
        if (parser_.is_done()) co_return true;
        if (continue_pending()) co_return false;  // the client waits for a go-ahead; close instead
        parser_.body_limit(limits_.drain_bytes);
        stream_.expires_after(limits_.io_timeout);
        auto [error, bytes] = co_await beast_http::async_read(stream_, buffer_, parser_, use_tuple);
        stream_.expires_never();
        co_return !error;
    }

private:
    bool continue_pending() const {
        return !continue_sent_ && beast::iequals(parser_.get()[beast_http::field::expect], "100-continue");
    }

    asio::awaitable<void> send_continue_if_expected() {
        if (!continue_pending()) co_return;
        continue_sent_ = true;
        beast_http::response<beast_http::empty_body> go_ahead{Status::continue_, parser_.get().version()};
        stream_.expires_after(limits_.io_timeout);
        co_await beast_http::async_write(stream_, go_ahead, use_tuple);
        stream_.expires_never();
    }

    beast::tcp_stream& stream_;
    beast::flat_buffer& buffer_;
    Parser& parser_;
    const ServerLimits& limits_;
    bool continue_sent_ = false;
    bool broken_ = false;
};

std::uint64_t body_size(const Body& body) {
    if (auto* text = std::get_if<std::string>(&body)) return text->size();
    if (auto* bytes = std::get_if<std::string_view>(&body)) return bytes->size();
    if (auto* file = std::get_if<FileBody>(&body)) return file->length;
    return 0;
}

std::string_view body_bytes(const Body& body) {
    if (auto* text = std::get_if<std::string>(&body)) return *text;
    if (auto* bytes = std::get_if<std::string_view>(&body)) return *bytes;
    return {};
}

template <class Message>
void copy_head(Message& message, const Response& response, bool keep_alive) {
    for (const auto& field : response.headers) message.insert(field.name_string(), field.value());
    if (message.find(beast_http::field::content_length) == message.end())
        message.content_length(body_size(response.body));
    message.keep_alive(keep_alive);
}

// Waits until the socket takes more bytes, or gives up after `timeout`.
asio::awaitable<bool> wait_writable(tcp::socket& socket, std::chrono::seconds timeout) {
    asio::steady_timer timer(socket.get_executor(), timeout);
    auto outcome = co_await (socket.async_wait(tcp::socket::wait_write, use_tuple) || timer.async_wait(use_tuple));
    if (outcome.index() != 0) co_return false;
    co_return !std::get<0>(std::get<0>(outcome));
}

// Streams a file range straight from the page cache to the socket.
asio::awaitable<bool> send_file(tcp::socket& socket, const FileBody& file, std::chrono::seconds timeout) {
    socket.native_non_blocking(true);
    auto offset = static_cast<off_t>(file.offset);
    std::uint64_t remaining = file.length;
    constexpr std::uint64_t chunk = 4 * 1024 * 1024;
    while (remaining > 0) {
        const ssize_t sent = ::sendfile(socket.native_handle(), file.file.get(), &offset, std::min(remaining, chunk));
        if (sent > 0) {
            remaining -= static_cast<std::uint64_t>(sent);
        } else if (sent == 0) {
            co_return false;  // the file shrank under us; the promised length cannot be kept
        } else if (errno == EAGAIN) {
            if (!co_await wait_writable(socket, timeout)) co_return false;
        } else if (errno != EINTR) {
            co_return false;
        }
    }
    co_return true;
}

asio::awaitable<bool> write_response(beast::tcp_stream& stream, Response& response, unsigned version, bool head_only,
                                     bool keep_alive, const ServerLimits& limits) {
    auto* file = std::get_if<FileBody>(&response.body);
    stream.expires_after(limits.io_timeout);
    if (head_only || file != nullptr) {
        beast_http::response<beast_http::empty_body> head{response.status, version};
        copy_head(head, response, keep_alive);
        beast_http::response_serializer<beast_http::empty_body> serializer{head};
        auto [error, bytes] = co_await beast_http::async_write_header(stream, serializer, use_tuple);
        stream.expires_never();
        if (error) co_return false;
        if (head_only || file->length == 0) co_return true;
        co_return co_await send_file(stream.socket(), *file, limits.io_timeout);
    }
    const std::string_view bytes = body_bytes(response.body);
    beast_http::response<beast_http::span_body<const char>> message{response.status, version};
    message.body() = {bytes.data(), bytes.size()};
    copy_head(message, response, keep_alive);
    auto [error, written] = co_await beast_http::async_write(stream, message, use_tuple);
    stream.expires_never();
    co_return !error;
}

// Closes after an answer while the client may still be sending: reading what arrives for a
// moment keeps the kernel from resetting the connection before the client has read the answer.
asio::awaitable<void> linger_close(beast::tcp_stream& stream) {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    char sink[16 * 1024];
    std::size_t discarded = 0;
    stream.expires_after(std::chrono::seconds(2));
    while (discarded < 1024 * 1024) {
        auto [error, bytes] = co_await stream.async_read_some(asio::buffer(sink), use_tuple);
        if (error) break;
        discarded += bytes;
    }
    stream.expires_never();
}

// A fixed answer to a request the parser refused; the connection closes after it.
asio::awaitable<void> refuse(beast::tcp_stream& stream, Status status, std::string_view text) {
    Response response = text_response(status, std::string(text));
    if (co_await write_response(stream, response, 11, false, false, ServerLimits{})) co_await linger_close(stream);
}

// Waits for the first byte of the next request, so that idle and slow heads time out separately.
asio::awaitable<bool> await_next_request(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                         const ServerLimits& limits) {
    if (buffer.size() > 0) co_return true;
    stream.expires_after(limits.idle_timeout);
    auto [error, bytes] = co_await stream.async_read_some(buffer.prepare(4096), use_tuple);
    buffer.commit(bytes);
    co_return !error && bytes > 0;
}

Request make_request(const Parser& parser, BodySource& body) {
    const RequestHeader& header = parser.get().base();
    const std::string_view target = header.target();
    const auto question = target.find('?');
    return Request{header, target.substr(0, question),
                   question == std::string_view::npos ? std::string_view{} : target.substr(question + 1), {}, body};
}

asio::awaitable<void> serve_connection(beast::tcp_stream stream, std::shared_ptr<const Service> service) {
    const ServerLimits& limits = service->limits;
    beast::flat_buffer buffer;
    for (;;) {
        if (!co_await await_next_request(stream, buffer, limits)) co_return;

        Parser parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
        parser.body_limit(boost::none);  // bodies are limited by whoever reads them
        stream.expires_after(limits.head_timeout);
        auto [error, bytes] = co_await beast_http::async_read_header(stream, buffer, parser, use_tuple);
        stream.expires_never();
        if (error == beast_http::error::header_limit) {
            co_await refuse(stream, Status::request_header_fields_too_large, "Request header fields too large");
            co_return;
        }
        if (error == beast_http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::connection_reset || error == asio::error::eof)
            co_return;
        if (error) {
            co_await refuse(stream, Status::bad_request, "Bad request");
            co_return;
        }

        ConnectionBody body(stream, buffer, parser, limits);
        Request request = make_request(parser, body);
        Response response = co_await handle_request(service->router, service->hosts, request);
        const bool keep_alive = parser.get().keep_alive() && co_await body.drain();
        const bool sent = co_await write_response(stream, response, parser.get().version(), request.is_head(),
                                                  keep_alive, limits);
        if (!sent) co_return;
        if (!keep_alive) break;
    }
    co_await linger_close(stream);
}

bool concerns_one_connection(const boost::system::error_code& error) {
    return error == asio::error::connection_refused || error == asio::error::connection_aborted ||
           error == asio::error::connection_reset;
}

}  // namespace

asio::awaitable<void> serve(tcp::acceptor acceptor, std::shared_ptr<const Service> service) {
    auto executor = co_await asio::this_coro::executor;
    for (;;) {
        auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(executor), use_tuple);
        if (error) {
            if (concerns_one_connection(error)) continue;
            server_log().error("accept error: {}", error.message());
            asio::steady_timer pause(executor, std::chrono::seconds(1));
            co_await pause.async_wait(use_tuple);
            continue;
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection_executor = socket.get_executor();
        asio::co_spawn(connection_executor, serve_connection(beast::tcp_stream(std::move(socket)), service),
                       [](std::exception_ptr failure) {
                           if (!failure) return;
                           try {
                               std::rethrow_exception(failure);
                           } catch (const std::exception& e) {
                               server_log().error("connection failed: {}", e.what());
                           }
                       });
    }
}

}  // namespace glimmerdeck::http
