// A watch on the socket for its end, raced against the handler and stopped when it answers.

#include "http/client_departure.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/socket.h>

#include <cerrno>

namespace glimmerdeck::http {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
// as_tuple hands each awaited wait back as an error-code tuple instead of throwing, so the watch
// can tell its own cancellation apart from a failing socket.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

enum class Peek { departed, data, nothing };

// Peeks one byte without consuming it or blocking, so a pipelined request stays in the socket for
// the next read. A positive count means data, zero an orderly end of stream. Any error but
// would-block or interrupted counts as departure.
Peek peek(tcp::socket& socket) {
    char byte = 0;
    const ssize_t got = ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0) return Peek::data;
    if (got == 0) return Peek::departed;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Peek::nothing : Peek::departed;
}

// Never ends by itself: cancelled when the handler answers, so that the race always goes to it.
asio::awaitable<void> watch(tcp::socket& socket, std::atomic<bool>& departed) {
    for (;;) {
        // Readiness to read also signals a close or reset, so this one wait covers both data and
        // departure.
        auto [error] = co_await socket.async_wait(tcp::socket::wait_read, use_tuple);
        if (error == asio::error::operation_aborted) co_return;
        const Peek seen = error ? Peek::departed : peek(socket);
        if (seen == Peek::departed) departed.store(true, std::memory_order_relaxed);
        // Only a wakeup with nothing to read loops back to wait again.
        if (seen != Peek::nothing) break;
    }
    // A timer set to the maximum time point keeps the watch pending after it has seen data or
    // departure, until the race cancels it.
    asio::steady_timer until_cancelled(socket.get_executor(), asio::steady_timer::time_point::max());
    co_await until_cancelled.async_wait(use_tuple);
}

}  // namespace

asio::awaitable<Response> handle_watching_departure(tcp::socket& socket, const Router& router, const HostPolicy& hosts,
                                                    Request& request) {
    // Shared so that the request and the watch, which gets a reference, see the same flag.
    auto departed = std::make_shared<std::atomic<bool>>(false);
    request.departed = departed;
    auto outcome = co_await (handle_request(router, hosts, request) || watch(socket, *departed));
    // Takes the handler's alternative of the race's variant.
    Response response = std::get<0>(std::move(outcome));
    co_return response;
}

}  // namespace glimmerdeck::http
