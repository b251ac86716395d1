#pragma once
// GET /api/scans/{scan_id} and GET /api/scans/{scan_id}/items: a stored session read in pages.

#include <boost/asio/awaitable.hpp>

#include "app/session_store.hpp"
#include "http/message.hpp"

namespace glimmerdeck {

// The summary (id, root, total, warnings) and the first page; `limit` sets the page's size.
boost::asio::awaitable<http::Response> scan_summary_handler(SessionStore& sessions, http::Request& request);

// Items offset .. offset+limit-1 that exist.
boost::asio::awaitable<http::Response> scan_items_handler(SessionStore& sessions, http::Request& request);

// The 404 for a session that is not (or no longer) stored.
http::Response session_not_found(std::string_view scan_id);

}  // namespace glimmerdeck
