#pragma once
// The scan endpoints and the start-up scan, over the session store.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "http/message.hpp"
#include "os/folder_roots.hpp"
#include "records/session_store.hpp"
#include "scan/show_target.hpp"

namespace glimmerdeck {

// Scans the target's folder into the session "initial" and prints the outcome on the console;
// gives the index of the file to start at, when one was named and found. Runs before the
// listener is bound; never stops start-up.
boost::asio::awaitable<std::optional<std::size_t>> run_startup_scan(SessionStore& sessions, const ShowTarget& target);

// Scans only inside `roots` (anywhere when they are not confined).
boost::asio::awaitable<http::Response> scan_handler(SessionStore& sessions, const FolderRoots& roots,
                                                    http::Request& request);
boost::asio::awaitable<http::Response> initial_scan_handler(SessionStore& sessions);

}  // namespace glimmerdeck
