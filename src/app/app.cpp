// The route table, the scan endpoints and the new scan ids.

#include "app/app.hpp"

#include <boost/url/pct_string_view.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <malloc.h>

#include <cstdio>
#include <iostream>

#include "app/api_response.hpp"
#include "os/blocking.hpp"
#include "browse/browse.hpp"
#include "web/embedded.hpp"
#include "http/decode.hpp"
#include "handover/identity.hpp"
#include "media/media.hpp"
#include "os/path_text.hpp"
#include "scan/scanner.hpp"

namespace glimmerdeck {

namespace {

constexpr std::string_view initial_scan_id = "initial";

// Version 4, from the operating system's random source.
std::string new_scan_id() {
    thread_local boost::uuids::random_generator generate;
    return boost::uuids::to_string(generate());
}

std::vector<MediaItem> media_items_of(const ScanData& data) {
    std::vector<MediaItem> items;
    items.reserve(data.items.size());
    for (const ScannedItem& item : data.items)
        items.push_back(
            MediaItem{item.id, std::string(item.name()), item.relative_path, item.kind, std::string(item.extension)});
    return items;
}

}  // namespace

namespace {

// Stores the scan and gives the answer's body; everything else of the scan is freed on return.
boost::asio::awaitable<std::string> store_and_answer(AppState& state, ScanResult result) {
    ScanResponse response{result.data.scan_id, path_to_text(result.data.root_path), result.items.size(),
                          std::move(result.items), std::move(result.warnings)};
    std::string body;
    co_await state.sessions.insert(std::move(result.data), [&](const ScanData&) { body = to_json(response); });
    co_return body;
}

// A scan leaves megabytes of freed lists behind (and a dropped session more); without this
// the allocator keeps them and the resident size only ever grows.
boost::asio::awaitable<void> give_back_free_memory() {
    co_await run_blocking([] { return ::malloc_trim(0); });
}

}  // namespace

boost::asio::awaitable<http::Response> scan_handler(AppState& state, http::Request& request) {
    auto decoded = co_await http::decode_scan_request(request);
    if (auto* refusal = std::get_if<http::Response>(&decoded)) co_return std::move(*refusal);
    ScanRequest scan_request = std::get<ScanRequest>(std::move(decoded));

    auto scan = [scan_request = std::move(scan_request)] {
        return scan_directory(scan_request.path, scan_request.recursive, new_scan_id());
    };
    auto outcome = co_await run_blocking(std::move(scan));
    if (auto* failure = std::get_if<ScanError>(&outcome))
        co_return api_error_response(http::Status::bad_request, "Failed to scan directory: " + failure->message);

    ScanResult result = std::get<ScanResult>(std::move(outcome));
    std::string body = co_await store_and_answer(state, std::move(result));
    co_await give_back_free_memory();
    co_return http::json_response(http::Status::ok, std::move(body));
}

namespace {

boost::asio::awaitable<http::Response> stored_scan_answer(AppState& state, std::string scan_id,
                                                          std::string_view missing) {
    auto sessions = co_await state.sessions.read();
    const ScanData* scan = sessions.find(scan_id);
    if (scan == nullptr) co_return api_error_response(http::Status::not_found, missing);
    ScanResponse response{scan->scan_id, path_to_text(scan->root_path), scan->items.size(), media_items_of(*scan), {}};
    co_return ok_json(response);
}

}  // namespace

boost::asio::awaitable<http::Response> initial_scan_handler(AppState& state) {
    return stored_scan_answer(state, std::string(initial_scan_id), "No active initial scan");
}

// Every item at once, for the page's address; the paged reading replaces this.
boost::asio::awaitable<http::Response> stored_scan_handler(AppState& state, http::Request& request) {
    const auto segment = boost::urls::make_pct_string_view(request.params.at(0));
    if (!segment) co_return http::text_response(http::Status::bad_request, "Invalid URL: bad percent-encoding");
    const std::string scan_id = segment->decode();
    co_return co_await stored_scan_answer(state, scan_id,
                                          scan_id == initial_scan_id ? "No active initial scan"
                                                                     : "Scan session not found or expired");
}

namespace {

std::optional<std::size_t> index_of_name(const ScanData& data, const std::string& name) {
    const std::string path = (data.root_path / name).native();
    for (const ScannedItem& item : data.items)
        if (item.path == path) return item.id;
    return std::nullopt;
}

}  // namespace

boost::asio::awaitable<std::optional<std::size_t>> run_startup_scan(AppState& state, const ShowTarget& target) {
    const std::string& dir = target.folder;
    auto outcome = co_await run_blocking(
        [&] { return scan_directory(dir, target.recursive, std::string(initial_scan_id)); });
    if (auto* failure = std::get_if<ScanError>(&outcome)) {
        std::cerr << "Warning: Failed to scan initial directory '" << dir << "': " << failure->message << std::endl;
        co_return std::nullopt;
    }
    ScanResult& result = std::get<ScanResult>(outcome);
    std::cout << "Found " << result.data.items.size() << " media items in initial directory: " << dir << std::endl;
    const auto start = target.start_name ? index_of_name(result.data, *target.start_name) : std::nullopt;
    co_await state.sessions.insert(std::move(result.data), [](const ScanData&) {});
    co_return start;
}

http::Router create_router(std::shared_ptr<AppState> state) {
    using http::Method;
    http::Router router;
    router.route("/api/browse", {Method::get}, [](http::Request& request) { return browse_directory_handler(request); });
    router.route("/api/scan", {Method::post},
                 [state](http::Request& request) { return scan_handler(*state, request); });
    router.route("/api/scan/initial", {Method::get}, [state](http::Request&) { return initial_scan_handler(*state); });
    router.route("/api/scans/{scan_id}", {Method::get},
                 [state](http::Request& request) { return stored_scan_handler(*state, request); });
    router.route("/api/identity", {Method::get}, [](http::Request&) { return identity_handler(); });
    router.route("/api/media/{scan_id}/{item_id}", {Method::get, Method::head},
                 [state](http::Request& request) { return stream_media_handler(state, request); });
    router.fallback([](http::Request& request) -> boost::asio::awaitable<http::Response> {
        co_return static_handler(request.header.target());
    });
    return router;
}

}  // namespace glimmerdeck
