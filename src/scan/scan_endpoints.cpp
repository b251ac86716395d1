// The scan endpoints and the start-up scan, over the session store.

#include "scan/scan_endpoints.hpp"

#include <boost/url/pct_string_view.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <malloc.h>

#include <iostream>

#include "os/blocking.hpp"
#include "os/path_text.hpp"
#include "records/api_response.hpp"
#include "scan/scan_request.hpp"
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
boost::asio::awaitable<std::string> store_and_answer(SessionStore& sessions, ScanResult result) {
    ScanResponse response{result.data.scan_id, path_to_text(result.data.root_path), result.items.size(),
                          std::move(result.items), std::move(result.warnings)};
    std::string body;
    co_await sessions.insert(std::move(result.data), [&](const ScanData&) { body = to_json(response); });
    co_return body;
}

// A scan leaves megabytes of freed lists behind (and a dropped session more); without this
// the allocator keeps them and the resident size only ever grows.
boost::asio::awaitable<void> give_back_free_memory() {
    co_await run_blocking([] { return ::malloc_trim(0); });
}

}  // namespace

boost::asio::awaitable<http::Response> scan_handler(SessionStore& sessions, http::Request& request) {
    auto decoded = co_await decode_scan_request(request);
    if (auto* refusal = std::get_if<http::Response>(&decoded)) co_return std::move(*refusal);
    ScanRequest scan_request = std::get<ScanRequest>(std::move(decoded));

    auto scan = [scan_request = std::move(scan_request)] {
        return scan_directory(scan_request.path, scan_request.recursive, new_scan_id());
    };
    auto outcome = co_await run_blocking(std::move(scan));
    if (auto* failure = std::get_if<ScanError>(&outcome))
        co_return api_error_response(http::Status::bad_request, "Failed to scan directory: " + failure->message);

    ScanResult result = std::get<ScanResult>(std::move(outcome));
    std::string body = co_await store_and_answer(sessions, std::move(result));
    co_await give_back_free_memory();
    co_return http::json_response(http::Status::ok, std::move(body));
}

namespace {

boost::asio::awaitable<http::Response> stored_scan_answer(SessionStore& sessions, std::string scan_id,
                                                          std::string_view missing) {
    auto view = co_await sessions.read();
    const ScanData* scan = view.find(scan_id);
    if (scan == nullptr) co_return api_error_response(http::Status::not_found, missing);
    ScanResponse response{scan->scan_id, path_to_text(scan->root_path), scan->items.size(), media_items_of(*scan), {}};
    co_return ok_json(response);
}

std::optional<std::size_t> index_of_name(const ScanData& data, const std::string& name) {
    const std::string path = (data.root_path / name).native();
    for (const ScannedItem& item : data.items)
        if (item.path == path) return item.id;
    return std::nullopt;
}

}  // namespace

boost::asio::awaitable<http::Response> initial_scan_handler(SessionStore& sessions) {
    return stored_scan_answer(sessions, std::string(initial_scan_id), "No active initial scan");
}

boost::asio::awaitable<http::Response> stored_scan_handler(SessionStore& sessions, http::Request& request) {
    const auto segment = boost::urls::make_pct_string_view(request.params.at(0));
    if (!segment) co_return http::text_response(http::Status::bad_request, "Invalid URL: bad percent-encoding");
    const std::string scan_id = segment->decode();
    co_return co_await stored_scan_answer(sessions, scan_id,
                                          scan_id == initial_scan_id ? "No active initial scan"
                                                                     : "Scan session not found or expired");
}

boost::asio::awaitable<std::optional<std::size_t>> run_startup_scan(SessionStore& sessions, const ShowTarget& target) {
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
    co_await sessions.insert(std::move(result.data), [](const ScanData&) {});
    co_return start;
}

}  // namespace glimmerdeck
