#pragma once
// The shared server state and the route table.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "http/router.hpp"
#include "app/session_store.hpp"
#include "scan/show_target.hpp"

namespace glimmerdeck {

struct AppState {
    SessionStore sessions;
};

// The finished route table, with the state attached to every handler.
http::Router create_router(std::shared_ptr<AppState> state);

}  // namespace glimmerdeck

namespace glimmerdeck {

// Scans the target's folder into the session "initial" and prints the outcome on the console;
// gives the index of the file to start at, when one was named and found. Runs before the
// listener is bound; never stops start-up.
boost::asio::awaitable<std::optional<std::size_t>> run_startup_scan(AppState& state, const ShowTarget& target);

boost::asio::awaitable<http::Response> scan_handler(AppState& state, http::Request& request);
boost::asio::awaitable<http::Response> initial_scan_handler(AppState& state);
boost::asio::awaitable<http::Response> stored_scan_handler(AppState& state, http::Request& request);

}  // namespace glimmerdeck
