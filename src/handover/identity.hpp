#pragma once
// The identity endpoint, by which a new start recognises a Glimmerdeck already on its port.

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

#include "http/message.hpp"

namespace glimmerdeck {

// {"app":"glimmerdeck","version":"<version>"}
std::string identity_json();

// GET /api/identity.
boost::asio::awaitable<http::Response> identity_handler();

// Whether an identity answer's body names this program (any version).
bool is_glimmerdeck_identity(std::string_view body);

}  // namespace glimmerdeck
