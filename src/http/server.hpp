#pragma once
// The accept loop and one coroutine per connection (HTTP/1.1, keep-alive, pipelining).

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <vector>

#include "http/layers.hpp"
#include "http/router.hpp"
#include "http/server_limits.hpp"

namespace glimmerdeck::http {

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
