#pragma once
// The socket address from --host and --port, and the URL shown for it.

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerdeck {

// "host:port" where host is an IPv4 literal or a bracketed IPv6 literal; names are not resolved.
std::optional<boost::asio::ip::tcp::endpoint> parse_socket_address(std::string_view text);

// The address in its standard form: 127.0.0.1:3000, [::1]:3000.
std::string socket_address_text(const boost::asio::ip::tcp::endpoint& endpoint);

// "http://" + the address in its standard form: 127.0.0.1:3000, [::1]:3000.
std::string server_url(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace glimmerdeck
