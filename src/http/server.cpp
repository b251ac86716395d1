// The accept loop, the connection coroutine and its time and size limits.

#include "http/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <tuple>

#include "http/client_departure.hpp"
#include "http/connection_registry.hpp"
#include "http/limited_body.hpp"
#include "http/pace.hpp"
#include "os/logging.hpp"

namespace glimmerdeck::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
using Parser = beast_http::request_parser<LimitedBody>;

struct Connection {
    tcp::socket socket;
    beast::flat_buffer buffer;
    Pace pace;
    const ServerLimits& limits;
    ConnectionRegistry& registry;
    std::shared_ptr<ConnectionRegistry::Entry> entry;

    // False when the connection was given up to make room: it ends at once.
    bool enter(Pace::Step step, ConnectionRegistry::State state) {
        pace.start(step);
        return registry.mark(entry, state);
    }
    void read_so_far(std::uint64_t bytes) {
        pace.read_so_far(bytes);
        ConnectionRegistry::note_reading_bytes(*entry, bytes);
    }
};

// What the watchdog sees of progress that no completion reports: the head arriving in the
// buffer, and a slow client taking bytes of a response.
void sample_progress(Connection& connection) {
    if (connection.pace.step() == Pace::Step::head) connection.read_so_far(connection.buffer.size());
    if (connection.pace.step() == Pace::Step::write) {
        int unsent = 0;
        if (::ioctl(connection.socket.native_handle(), SIOCOUTQ, &unsent) == 0)
            connection.pace.unsent(static_cast<std::uint64_t>(unsent));
    }
}

// Closes the socket once the current step breaks its rules; ends when cancelled. Checking once
// a second costs the steps no timer operations of their own.
asio::awaitable<void> watchdog(Connection& connection) {
    asio::steady_timer tick(connection.socket.get_executor());
    for (;;) {
        tick.expires_after(std::chrono::seconds(1));
        auto [error] = co_await tick.async_wait(use_tuple);
        if (error) co_return;
        sample_progress(connection);
        if (connection.pace.broken()) {
            boost::system::error_code ignored;
            connection.socket.close(ignored);
            co_return;
        }
    }
}

// Starts the body step: from here the body's time rules apply and, at the connection cap, the
// connection is weighed as a body reader. False once the connection was given up.
bool enter_body(Connection& connection) {
    return connection.enter(Pace::Step::body, ConnectionRegistry::State::reading);
}

// Reads the rest of the body into the parser's LimitedBody, in a body step already entered.
asio::awaitable<boost::system::error_code> read_entered_body(Connection& connection, Parser& parser) {
    const std::uint64_t before = parser.get().body().received;
    boost::system::error_code error;
    while (!parser.is_done() && !error) {
        std::tie(error, std::ignore) =
            co_await beast_http::async_read_some(connection.socket, connection.buffer, parser, use_tuple);
        connection.read_so_far(parser.get().body().received - before);
    }
    if (!connection.enter(Pace::Step::none, ConnectionRegistry::State::busy) && !error)
        error = asio::error::operation_aborted;
    co_return error;
}

// The body of the request being served, read on demand by the handler that wants it.
class ConnectionBody final : public BodySource {
public:
    ConnectionBody(Connection& connection, Parser& parser) : connection_(connection), parser_(parser) {
        parser_.on_chunk_header(refuse_oversized_chunk_);
    }

    asio::awaitable<BodyRead> read_all(std::size_t limit) override {
        const auto announced = parser_.content_length_remaining();
        if (announced && *announced > limit) {
            broken_ = true;  // refused before a byte of it is read; the connection closes after the answer
            co_return BodyRead{BodyRead::Outcome::too_large, {}, "length limit exceeded"};
        }
        // Entered before the go-ahead, so that a client that has it is already counted as
        // sending its body.
        if (!enter_body(connection_)) {
            broken_ = true;
            co_return BodyRead{BodyRead::Outcome::failed, {}, make_error_code(asio::error::operation_aborted).message()};
        }
        co_await send_continue_if_expected();
        auto& body = parser_.get().body();
        body.limit = limit;
        body.keep = true;
        const auto error = co_await read_entered_body(connection_, parser_);
        if (!error) co_return BodyRead{BodyRead::Outcome::complete, std::move(body.data), {}};
        broken_ = true;
        if (error == beast_http::error::body_limit)
            co_return BodyRead{BodyRead::Outcome::too_large, {}, "length limit exceeded"};
        co_return BodyRead{BodyRead::Outcome::failed, {}, error.message()};
    }

    // Whether the rest of an unread body is small enough to skip before answering; a larger one
    // is not waited for: the answer goes out at once and the connection closes after it.
    bool drainable() const {
        if (broken_) return false;
        if (parser_.is_done()) return true;
        if (continue_pending()) return false;  // the client waits for a go-ahead; close instead
        const auto remaining = parser_.content_length_remaining();
        return !remaining || *remaining <= connection_.limits.drain_bytes;
    }

    // Skips a body nobody read so that the next request on the connection can be parsed.
    asio::awaitable<bool> drain() {
        if (!drainable()) co_return false;
        if (parser_.is_done()) co_return true;
        auto& body = parser_.get().body();
        body.limit = body.received + connection_.limits.drain_bytes;
        body.keep = false;
        co_return enter_body(connection_) && !co_await read_entered_body(connection_, parser_);
    }

private:
    bool continue_pending() const {
        return !continue_sent_ && beast::iequals(parser_.get()[beast_http::field::expect], "100-continue");
    }

    asio::awaitable<void> send_continue_if_expected() {
        if (!continue_pending()) co_return;
        continue_sent_ = true;
        beast_http::response<beast_http::empty_body> go_ahead{Status::continue_, parser_.get().version()};
        connection_.pace.start(Pace::Step::write);
        co_await beast_http::async_write(connection_.socket, go_ahead, use_tuple);
        connection_.pace.start(Pace::Step::none);
    }

    Connection& connection_;
    Parser& parser_;
    // A chunk that announces more than the body may still hold is refused at its header, as an
    // announced Content-Length is, instead of waiting for bytes that would be refused anyway.
    std::function<void(std::uint64_t, std::string_view, boost::system::error_code&)> refuse_oversized_chunk_ =
        [this](std::uint64_t size, std::string_view, boost::system::error_code& error) {
            const auto& body = parser_.get().body();
            if (size > body.limit - std::min(body.limit, body.received)) error = beast_http::error::body_limit;
        };
    bool continue_sent_ = false;
    bool broken_ = false;
};

std::uint64_t body_size(const Body& body) {
    if (auto* text = std::get_if<std::string>(&body)) return text->size();
    if (auto* shared = std::get_if<SharedText>(&body)) return *shared ? (*shared)->size() : 0;
    if (auto* bytes = std::get_if<std::string_view>(&body)) return bytes->size();
    if (auto* file = std::get_if<FileBody>(&body)) return file->length;
    return 0;
}

std::string_view body_bytes(const Body& body) {
    if (auto* text = std::get_if<std::string>(&body)) return *text;
    if (auto* shared = std::get_if<SharedText>(&body)) return *shared ? std::string_view(**shared) : std::string_view();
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

// Streams a file range straight from the page cache to the socket.
asio::awaitable<bool> send_file(tcp::socket& socket, const FileBody& file, Pace& pace) {
    socket.native_non_blocking(true);
    auto offset = static_cast<off_t>(file.offset);
    std::uint64_t remaining = file.length;
    constexpr std::uint64_t chunk = 4 * 1024 * 1024;
    while (remaining > 0) {
        const ssize_t sent = ::sendfile(socket.native_handle(), file.file.get(), &offset, std::min(remaining, chunk));
        if (sent > 0) {
            remaining -= static_cast<std::uint64_t>(sent);
            pace.wrote();
        } else if (sent == 0) {
            co_return false;  // the file shrank under us; the promised length cannot be kept
        } else if (errno == EAGAIN) {
            // The watchdog closes the socket when the client stops reading for too long.
            auto [error] = co_await socket.async_wait(tcp::socket::wait_write, use_tuple);
            if (error) co_return false;
        } else if (errno != EINTR) {
            co_return false;
        }
    }
    co_return true;
}

// Writes a whole message piece by piece, so that the time limit restarts whenever bytes move.
template <class Serializer>
asio::awaitable<bool> write_in_pieces(Connection& connection, Serializer& serializer) {
    do {
        auto [error, bytes] = co_await beast_http::async_write_some(connection.socket, serializer, use_tuple);
        if (error) co_return false;
        connection.pace.wrote();
    } while (!serializer.is_done());
    co_return true;
}

asio::awaitable<bool> write_response(Connection& connection, Response& response, unsigned version, bool head_only,
                                     bool keep_alive) {
    auto* file = std::get_if<FileBody>(&response.body);
    connection.pace.start(Pace::Step::write);
    bool sent = false;
    if (head_only || file != nullptr) {
        beast_http::response<beast_http::empty_body> head{response.status, version};
        copy_head(head, response, keep_alive);
        beast_http::response_serializer<beast_http::empty_body> serializer{head};
        auto [error, bytes] = co_await beast_http::async_write_header(connection.socket, serializer, use_tuple);
        sent = !error;
        if (sent && !head_only && file->length > 0)
            sent = co_await send_file(connection.socket, *file, connection.pace);
    } else {
        const std::string_view bytes = body_bytes(response.body);
        beast_http::response<beast_http::span_body<const char>> message{response.status, version};
        message.body() = {bytes.data(), bytes.size()};
        copy_head(message, response, keep_alive);
        beast_http::response_serializer<beast_http::span_body<const char>> serializer{message};
        sent = co_await write_in_pieces(connection, serializer);
    }
    connection.pace.start(Pace::Step::none);
    co_return sent;
}

// Closes after an answer while the client may still be sending: reading what arrives for a
// moment keeps the kernel from resetting the connection before the client has read the answer.
asio::awaitable<void> linger_close(Connection& connection) {
    boost::system::error_code ignored;
    connection.socket.shutdown(tcp::socket::shutdown_send, ignored);
    char sink[16 * 1024];
    std::size_t discarded = 0;
    connection.pace.start_linger(std::chrono::seconds(2));
    // Enough for a client that sends a body just over the limit before it reads the answer.
    while (discarded < 2 * connection.limits.drain_bytes) {
        auto [error, bytes] = co_await connection.socket.async_read_some(asio::buffer(sink), use_tuple);
        if (error) break;
        discarded += bytes;
    }
}

// A fixed answer to a request the parser refused; the connection closes after it.
asio::awaitable<void> refuse(Connection& connection, Status status, std::string_view text) {
    Response response = text_response(status, std::string(text));
    if (co_await write_response(connection, response, 11, false, false)) co_await linger_close(connection);
}

// Waits for the first byte of the next request, so that idle and slow heads time out separately.
// While it waits a kept-alive connection is idle: the first to go when a new client needs its
// place. A new connection waiting for its first request has had no service yet: at the cap it goes
// after the kept-alive idle ones, in the order of how long it has sent nothing.
asio::awaitable<bool> await_next_request(Connection& connection, bool first) {
    if (connection.buffer.size() == 0) {
        const auto state = first ? ConnectionRegistry::State::reading : ConnectionRegistry::State::idle;
        if (!connection.enter(Pace::Step::idle, state)) co_return false;
        auto [error, bytes] = co_await connection.socket.async_read_some(connection.buffer.prepare(4096), use_tuple);
        connection.buffer.commit(bytes);
        if (error || bytes == 0) co_return false;
    }
    co_return connection.enter(Pace::Step::head, ConnectionRegistry::State::reading);
}

Request make_request(const Parser& parser, BodySource& body) {
    const RequestHeader& header = parser.get().base();
    const std::string_view target = header.target();
    const auto question = target.find('?');
    return Request{header, target.substr(0, question),
                   question == std::string_view::npos ? std::string_view{} : target.substr(question + 1), {}, body};
}

// A handler or layer that answers without wanting the rest of the request closes the connection.
bool asks_to_close(const Response& response) {
    return beast::iequals(response.headers[beast_http::field::connection], "close");
}

bool is_quiet_end(const boost::system::error_code& error) {
    return error == beast_http::error::end_of_stream || error == asio::error::operation_aborted ||
           error == asio::error::bad_descriptor || error == asio::error::connection_reset || error == asio::error::eof;
}

// Lets go of the body, then runs the answer's clean-up.
void finish(Response& response) {
    response.body = std::monostate{};
    if (!response.after_sent) return;
    auto after_sent = std::move(response.after_sent);
    after_sent();
}

asio::awaitable<void> serve_requests(Connection& connection, const Service& service) {
    for (bool first = true;; first = false) {
        if (!co_await await_next_request(connection, first)) co_return;

        Parser parser;
        parser.header_limit(static_cast<std::uint32_t>(connection.limits.header_bytes));
        parser.body_limit(boost::none);  // bodies are limited by whoever reads them, in LimitedBody
        parser.get().body().limit = connection.limits.drain_bytes;
        auto [error, bytes] = co_await beast_http::async_read_header(connection.socket, connection.buffer, parser, use_tuple);
        if (!connection.enter(Pace::Step::none, ConnectionRegistry::State::busy)) co_return;
        if (error == beast_http::error::header_limit) {
            co_await refuse(connection, Status::request_header_fields_too_large, "Request header fields too large");
            co_return;
        }
        if (is_quiet_end(error)) co_return;
        if (error) {
            co_await refuse(connection, Status::bad_request, "Bad request");
            co_return;
        }

        ConnectionBody body(connection, parser);
        Request request = make_request(parser, body);
        // Without a body to read, the socket is free to be watched for the client leaving.
        Response response;
        if (parser.is_done()) response = co_await handle_watching_departure(connection.socket, service.router, service.hosts, request);
        else response = co_await handle_request(service.router, service.hosts, request);
        const bool keep_alive = parser.get().keep_alive() && !asks_to_close(response) && co_await body.drain();
        const bool sent = co_await write_response(connection, response, parser.get().version(), request.is_head(), keep_alive);
        finish(response);
        if (!sent) co_return;
        if (!keep_alive) break;
    }
    co_await linger_close(connection);
}

void log_failure(std::exception_ptr failure) {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        server_log().error("connection failed: {}", e.what());
    } catch (...) {
        server_log().error("connection failed: unknown exception");
    }
}

// A failure inside one connection ends that connection alone: its socket closes as it unwinds.
asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<const Service> service,
                                       std::shared_ptr<ConnectionRegistry> registry) {
    auto entry = registry->admit(socket.get_executor());
    if (!entry) co_return;  // no room even after giving up idle connections: refuse by closing
    Connection connection{std::move(socket), {}, Pace(service->limits), service->limits, *registry, entry};
    entry->socket = &connection.socket;
    try {
        co_await (serve_requests(connection, *service) || watchdog(connection));
    } catch (...) {
        log_failure(std::current_exception());
    }
    registry->leave(entry);
}

bool concerns_one_connection(const boost::system::error_code& error) {
    return error == asio::error::connection_refused || error == asio::error::connection_aborted ||
           error == asio::error::connection_reset;
}

}  // namespace

asio::awaitable<void> serve(tcp::acceptor acceptor, std::shared_ptr<const Service> service,
                            std::vector<asio::any_io_executor> workers) {
    auto registry =
        std::make_shared<ConnectionRegistry>(service->limits.max_connections, service->limits.min_request_rate);
    std::size_t next_worker = 0;
    for (;;) {
        const auto& worker = workers[next_worker++ % workers.size()];
        auto [error, socket] = co_await acceptor.async_accept(worker, use_tuple);
        if (error) {
            if (concerns_one_connection(error)) continue;
            server_log().error("accept error: {}", error.message());
            asio::steady_timer pause(acceptor.get_executor(), std::chrono::seconds(1));
            co_await pause.async_wait(use_tuple);
            continue;
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        asio::co_spawn(worker, serve_connection(std::move(socket), service, registry), log_failure);
    }
}

}  // namespace glimmerdeck::http
