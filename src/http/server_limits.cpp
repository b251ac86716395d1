// Reading test overrides of the server's limits.

#include "http/server_limits.hpp"

#include <charconv>

namespace glimmerdeck::http {

namespace {

// Accepts only a whole-text, positive number, so "2x", "0", "-3" and "nan" are all refused.
bool parse_number(std::string_view text, double& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

bool apply_one(ServerLimits& limits, std::string_view name, double value) {
    // The four durations drop any fraction toward zero, so io_timeout=2.9 gives 2 seconds and 0.5
    // gives 0, while min_request_rate keeps the exact value.
    const std::chrono::seconds seconds{static_cast<long>(value)};
    if (name == "idle_timeout") limits.idle_timeout = seconds;
    else if (name == "head_timeout") limits.head_timeout = seconds;
    else if (name == "io_timeout") limits.io_timeout = seconds;
    else if (name == "request_grace") limits.request_grace = seconds;
    else if (name == "min_request_rate") limits.min_request_rate = value;
    else return false;
    return true;
}

}  // namespace

// Items are applied left to right, so a repeated name takes its last value; the first bad item
// stops the walk and leaves the earlier ones applied.
std::string apply_test_limits(ServerLimits& limits, std::string_view overrides) {
    while (!overrides.empty()) {
        const auto comma = overrides.find(',');
        const std::string_view item = overrides.substr(0, comma);
        // A trailing comma ends the loop cleanly, but a leading or doubled comma yields an empty
        // item, which has no '=' and is reported.
        overrides = comma == std::string_view::npos ? std::string_view{} : overrides.substr(comma + 1);
        const auto equals = item.find('=');
        double value = 0;
        if (equals == std::string_view::npos || !parse_number(item.substr(equals + 1), value) ||
            !apply_one(limits, item.substr(0, equals), value))
            return "bad test limit: " + std::string(item);
    }
    // An empty text means every item was applied.
    return {};
}

}  // namespace glimmerdeck::http
