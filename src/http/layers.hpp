#pragma once
// What wraps every route: the request trace (outer), the host guard, the Fetch Metadata guard,
// the cross-origin layer.

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"
#include "http/router.hpp"

namespace glimmerdeck::http {

// Which Host headers the server answers: IP literals, "localhost", names under ".localhost",
// and the names the user allowed. Guards against pages reaching the server by DNS rebinding.
class HostPolicy {
public:
    explicit HostPolicy(std::vector<std::string> extra_names = {});
    // `host` is one Host header value, port included when present.
    bool allows(std::string_view host) const;

private:
    std::vector<std::string> extra_names_;  // lower case
};

// Runs one request through the layers and the router.
boost::asio::awaitable<Response> handle_request(const Router& router, const HostPolicy& hosts, Request& request);

}  // namespace glimmerdeck::http
