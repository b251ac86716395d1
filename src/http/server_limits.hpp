#pragma once
// The time, size and count limits of the server's connections, and their test overrides.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace glimmerdeck::http {

struct ServerLimits {
    std::size_t header_bytes = 16 * 1024;
    std::chrono::seconds idle_timeout{75};   // waiting for the next request on a kept-alive connection
    std::chrono::seconds head_timeout{15};   // from the first byte of a request to the end of its head
    std::chrono::seconds io_timeout{60};     // since the last byte moved while reading a body or writing a response
    // A head or body may start slowly, but after this grace it must have arrived at an average of
    // at least `min_request_rate` bytes per second since it began (as Apache's request timeouts).
    std::chrono::seconds request_grace{10};
    double min_request_rate = 500;
    std::size_t drain_bytes = 2 * 1024 * 1024;  // unread body we still skip to keep the connection
    std::size_t max_connections = 4096;      // open at once; beyond it an idle or stalled one is closed
};

// Tests shrink the limits through the environment variable GLIMMERDECK_TEST_LIMITS, a comma-separated
// list of name=value with the names idle_timeout, head_timeout, io_timeout, request_grace (whole
// seconds) and min_request_rate (bytes per second), so that a rule can be shown in seconds rather
// than minutes. Returns the error text for a malformed list, empty when it was applied.
std::string apply_test_limits(ServerLimits& limits, std::string_view overrides);

}  // namespace glimmerdeck::http
