#pragma once
// The scan endpoints and the start-up scan, over the session store.

#include <boost/asio/awaitable.hpp>

#include <string>

#include "http/message.hpp"
#include "records/session_store.hpp"

namespace glimmerdeck {

// Scans `dir` recursively into the session "initial" and prints the outcome on the console.
// Runs before the listener is bound; never stops start-up.
boost::asio::awaitable<void> run_startup_scan(SessionStore& sessions, const std::string& dir);

boost::asio::awaitable<http::Response> scan_handler(SessionStore& sessions, http::Request& request);
boost::asio::awaitable<http::Response> initial_scan_handler(SessionStore& sessions);

}  // namespace glimmerdeck
