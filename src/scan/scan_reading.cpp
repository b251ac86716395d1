// Reading a stored session by pages: the lock is held for the look-up alone, since a session
// never changes and the answer keeps it alive.

#include "scan/scan_reading.hpp"

#include <string>
#include <variant>

#include "app/api_response.hpp"
#include "records/scan_json.hpp"
#include "scan/page_query.hpp"

namespace glimmerdeck {

namespace {

using http::Response;

// What decode_and_find yields: the stored session and the decoded page. The session stays valid
// after the store's lock is released.
struct PageRequest {
    SessionStore::Session session;
    PageQuery page;
};

// The session and the page the request names, or the answer that refuses it.
boost::asio::awaitable<std::variant<PageRequest, Response>> decode_and_find(SessionStore& sessions,
                                                                            http::Request& request) {
    // The scan id comes from the first path parameter. It is decoded first, then the page query,
    // and each one's refusal response is returned as it is.
    auto scan_id = decode_scan_id(request.params.at(0));
    if (auto* refusal = std::get_if<Response>(&scan_id)) co_return std::move(*refusal);
    auto page = decode_page_query(request.query);
    if (auto* refusal = std::get_if<Response>(&page)) co_return std::move(*refusal);

    const std::string& id = std::get<std::string>(scan_id);
    auto view = co_await sessions.read();
    SessionStore::Session session = view.find_shared(id);
    // The lock is released before the not-found check, so a 404 never waits on the store.
    view.unlock();
    if (!session) co_return session_not_found(id);
    co_return PageRequest{std::move(session), std::get<PageQuery>(page)};
}

}  // namespace

Response session_not_found(std::string_view scan_id) {
    // The permanent session id gets its own message, saying there is no initial scan rather than
    // that a session expired.
    if (scan_id == SessionStore::permanent_id) return api_error_response(http::Status::not_found, "No active initial scan");
    return api_error_response(http::Status::not_found, "Scan session not found or expired");
}

// Both handlers go through decode_and_find, so the same id, page and not-found refusals apply to
// each.
boost::asio::awaitable<Response> scan_summary_handler(SessionStore& sessions, http::Request& request) {
    auto found = co_await decode_and_find(sessions, request);
    if (auto* refusal = std::get_if<Response>(&found)) co_return std::move(*refusal);
    // Every refusal has already returned above, so found holds a PageRequest here.
    const auto& [session, page] = std::get<PageRequest>(found);
    co_return http::json_response(http::Status::ok, scan_summary_json(*session, page.limit));
}

boost::asio::awaitable<Response> scan_items_handler(SessionStore& sessions, http::Request& request) {
    auto found = co_await decode_and_find(sessions, request);
    if (auto* refusal = std::get_if<Response>(&found)) co_return std::move(*refusal);
    const auto& [session, page] = std::get<PageRequest>(found);
    co_return http::json_response(http::Status::ok, item_page_json(*session, page.offset, page.limit));
}

}  // namespace glimmerdeck
