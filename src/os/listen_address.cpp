// Parsing --host and --port into a socket address and the URL shown for it.

#include "os/listen_address.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace glimmerdeck {

namespace {

// Only decimal digits pass the first check, and from_chars must then consume the whole text
// without overflow, so "3000" gives 3000, "0" gives 0, and "70000" fails with result_out_of_range
// instead of wrapping.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint16_t port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return port;
}

}  // namespace

std::optional<boost::asio::ip::tcp::endpoint> parse_socket_address(std::string_view text) {
    // Splitting at the last colon keeps the colons inside a bracketed IPv6 host: "[::1]:3000"
    // gives host "[::1]" and port "3000". Without brackets, "::1:3000" gives host "::1", which
    // make_address_v4 then rejects.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto port = parse_port(text.substr(colon + 1));
    std::string_view host = text.substr(0, colon);
    if (!port || host.empty()) return std::nullopt;

    boost::system::error_code error;
    boost::asio::ip::address address;
    if (host.front() == '[') {
        // Both brackets must be present and are stripped before parsing, so "[::1]" is read as
        // "::1" and "[]" fails as an empty address.
        if (host.back() != ']') return std::nullopt;
        address = boost::asio::ip::make_address_v6(std::string(host.substr(1, host.size() - 2)), error);
    } else {
        address = boost::asio::ip::make_address_v4(std::string(host), error);
    }
    if (error) return std::nullopt;
    return boost::asio::ip::tcp::endpoint(address, *port);
}

std::string socket_address_text(const boost::asio::ip::tcp::endpoint& endpoint) {
    std::ostringstream text;
    text << endpoint;  // IPv6 addresses come in brackets
    return text.str();
}

std::string server_url(const boost::asio::ip::tcp::endpoint& endpoint) { return "http://" + socket_address_text(endpoint); }

}  // namespace glimmerdeck
