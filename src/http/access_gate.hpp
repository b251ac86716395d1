#pragma once
// The access token check in front of every route when the server is reachable from the network.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace glimmerdeck::http {

// A request passes with the token in the cookie the gate hands out, or in an
// "Authorization: Bearer" header. A GET or HEAD whose query carries the right `token` gets the
// cookie and a redirect to the same URL without it; anything else without the token gets 401
// (JSON under /api/, a short page elsewhere).
class AccessGate {
public:
    // The port names the cookie: browsers share cookies between the ports of one host.
    AccessGate(std::string token, std::uint16_t port);

    // Nothing when the request may pass; otherwise its answer.
    std::optional<Response> check(const Request& request) const;

    const std::string& cookie_name() const { return cookie_name_; }

private:
    bool carries_token(const RequestHeader& header) const;
    Response admit(const Request& request) const;

    std::string token_;
    std::string cookie_name_;
};

// `target` with the value of every `token` query parameter hidden, for the request log.
std::string redact_token(std::string_view target);

}  // namespace glimmerdeck::http
