#pragma once
// The shared server state and the route table.

#include <memory>
#include <string_view>

#include "http/router.hpp"
#include "app/session_store.hpp"
#include "pictures/rendition_service.hpp"

namespace glimmerdeck {

struct AppState {
    SessionStore sessions;
    pictures::RenditionService renditions;
};

// The finished route table, with the state attached to every handler.
http::Router create_router(std::shared_ptr<AppState> state);

}  // namespace glimmerdeck

namespace glimmerdeck {

// Scans `dir` recursively into the session "initial" and prints the outcome on the console.
// Runs before the listener is bound; never stops start-up.
boost::asio::awaitable<void> run_startup_scan(AppState& state, const std::string& dir);

boost::asio::awaitable<http::Response> scan_handler(AppState& state, http::Request& request);
boost::asio::awaitable<http::Response> initial_scan_handler(AppState& state);

}  // namespace glimmerdeck
