// The route table, the scan endpoints and the new scan ids.

#include "app/app.hpp"

#include <cstdio>
#include <iostream>

#include "app/api_response.hpp"
#include "os/blocking.hpp"
#include "browse/browse.hpp"
#include "web/embedded.hpp"
#include "http/decode.hpp"
#include "media/media.hpp"
#include "os/path_text.hpp"
#include "records/give_back_memory.hpp"
#include "records/scan_json.hpp"
#include "scan/random_id.hpp"
#include "scan/scan_reading.hpp"
#include "scan/scanner.hpp"

namespace glimmerdeck {

namespace {

constexpr std::string_view initial_scan_id = "initial";

// A finished scan, stored as one shared session, with the answer written from it.
struct StoredScan {
    std::shared_ptr<const ScanData> session;
    std::string answer;
};

}  // namespace

boost::asio::awaitable<http::Response> scan_handler(AppState& state, http::Request& request) {
    auto decoded = co_await http::decode_scan_request(request);
    if (auto* refusal = std::get_if<http::Response>(&decoded)) co_return std::move(*refusal);
    ScanRequest scan_request = std::get<ScanRequest>(std::move(decoded));

    // The walk, the sort and the answer in one trip to the blocking pool.
    auto scan = [scan_request = std::move(scan_request)]() -> std::variant<StoredScan, ScanError> {
        ScanOutcome outcome = scan_directory(scan_request.path, scan_request.recursive, random_id());
        if (auto* failure = std::get_if<ScanError>(&outcome)) return std::move(*failure);
        auto session = std::make_shared<const ScanData>(std::move(std::get<ScanResult>(outcome).data));
        std::string answer = scan_answer_json(*session, true);
        return StoredScan{std::move(session), std::move(answer)};
    };
    auto outcome = co_await run_blocking(std::move(scan));
    if (auto* failure = std::get_if<ScanError>(&outcome))
        co_return api_error_response(http::Status::bad_request, "Failed to scan directory: " + failure->message);

    StoredScan& stored = std::get<StoredScan>(outcome);
    auto dropped = co_await state.sessions.insert(std::move(stored.session));
    http::Response response = http::json_response(http::Status::ok, std::move(stored.answer));
    give_back_memory_after(response, std::move(dropped));
    co_return response;
}

// The start-up session never changes, so its whole answer is written once and then shared by
// every request for it.
boost::asio::awaitable<http::Response> initial_scan_handler(AppState& state) {
    auto sessions = co_await state.sessions.read();
    SessionStore::Session initial = sessions.find_shared(std::string(initial_scan_id));
    sessions.unlock();
    if (!initial) co_return api_error_response(http::Status::not_found, "No active initial scan");
    auto answer = [initial] {
        return initial->cached_text([](const ScanData& scan) { return scan_answer_json(scan, false); });
    };
    http::Response response = http::json_response(http::Status::ok, {});
    response.body = co_await run_blocking(std::move(answer));
    co_return response;
}

boost::asio::awaitable<void> run_startup_scan(AppState& state, const std::string& dir) {
    auto scan = [&dir] { return scan_directory(dir, true, std::string(initial_scan_id)); };
    auto outcome = co_await run_blocking(std::move(scan));
    if (auto* failure = std::get_if<ScanError>(&outcome)) {
        std::cerr << "Warning: Failed to scan initial directory '" << dir << "': " << failure->message << std::endl;
        co_return;
    }
    ScanData& data = std::get<ScanResult>(outcome).data;
    std::cout << "Found " << data.size() << " media items in initial directory: " << dir << std::endl;
    co_await state.sessions.insert(std::make_shared<const ScanData>(std::move(data)));
}

http::Router create_router(std::shared_ptr<AppState> state) {
    using http::Method;
    http::Router router;
    router.route("/api/browse", {Method::get}, [](http::Request& request) { return browse_directory_handler(request); });
    router.route("/api/scan", {Method::post},
                 [state](http::Request& request) { return scan_handler(*state, request); });
    router.route("/api/scan/initial", {Method::get}, [state](http::Request&) { return initial_scan_handler(*state); });
    router.route("/api/scans/{scan_id}", {Method::get},
                 [state](http::Request& request) { return scan_summary_handler(state->sessions, request); });
    router.route("/api/scans/{scan_id}/items", {Method::get},
                 [state](http::Request& request) { return scan_items_handler(state->sessions, request); });
    router.route("/api/scan-jobs", {Method::post},
                 [state](http::Request& request) { return state->jobs.start_handler(request); });
    router.route("/api/scan-jobs/{job_id}", {Method::get, Method::delete_}, [state](http::Request& request) {
        if (request.header.method() == Method::delete_) return state->jobs.cancel_handler(request);
        return state->jobs.status_handler(request);
    });
    router.route("/api/media/{scan_id}/{item_id}", {Method::get, Method::head},
                 [state](http::Request& request) { return stream_media_handler(state, request); });
    router.fallback([](http::Request& request) -> boost::asio::awaitable<http::Response> {
        co_return static_handler(request.header.target());
    });
    return router;
}

}  // namespace glimmerdeck
