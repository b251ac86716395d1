#pragma once
// Noticing, while a handler works, that its client has closed the connection, so that work
// nobody will receive can be skipped.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/layers.hpp"
#include "http/message.hpp"

namespace glimmerdeck::http {

// Handles the request with `request.departed` set, watching `socket` meanwhile: an end of
// stream or a reset sets the flag. Bytes from the client (a pipelined request) end the watch,
// the flag unset. The handler's answer is returned as it is; the watch ends with it.
boost::asio::awaitable<Response> handle_watching_departure(boost::asio::ip::tcp::socket& socket, const Router& router,
                                                           const HostPolicy& hosts, Request& request);

}  // namespace glimmerdeck::http
