#pragma once
// The accept loop and one coroutine per connection (HTTP/1.1, keep-alive, pipelining).

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "http/layers.hpp"
#include "http/router.hpp"

namespace glimmerdeck::http {

struct ServerLimits {
    std::size_t header_bytes = 16 * 1024;
    std::chrono::seconds idle_timeout{75};   // waiting for the next request on a kept-alive connection
    std::chrono::seconds head_timeout{15};   // from the first byte of a request to the end of its head
    std::chrono::seconds io_timeout{60};     // since the last byte moved while reading a body or writing a response
    std::size_t drain_bytes = 2 * 1024 * 1024;  // unread body we still skip to keep the connection
    std::size_t max_connections = 4096;      // open at once; beyond it the longest idle one is closed
};

struct Service {
    Router router;
    HostPolicy hosts;
    ServerLimits limits;
};

// Accepts connections forever, handing them to `workers` in turn; a connection stays on the
// executor it was given, which must be single-threaded.
boost::asio::awaitable<void> serve(boost::asio::ip::tcp::acceptor acceptor, std::shared_ptr<const Service> service,
                                   std::vector<boost::asio::any_io_executor> workers);

}  // namespace glimmerdeck::http
