// The scan endpoints and the start-up scan, over the session store.

#include "scan/scan_endpoints.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "os/blocking.hpp"
#include "records/api_response.hpp"
#include "records/give_back_memory.hpp"
#include "records/scan_json.hpp"
#include "scan/random_id.hpp"
#include "scan/scan_request.hpp"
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

boost::asio::awaitable<http::Response> scan_handler(SessionStore& sessions, const FolderRoots& roots,
                                                    http::Request& request) {
    auto decoded = co_await decode_scan_request(request);
    if (auto* refusal = std::get_if<http::Response>(&decoded)) co_return std::move(*refusal);
    ScanRequest scan_request = std::get<ScanRequest>(std::move(decoded));

    if (roots.confined() && co_await run_blocking([&] { return leads_outside_roots(roots, scan_request.path); }))
        co_return api_error_response(http::Status::forbidden, std::string(outside_roots_text));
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
    // A link swapped in between the check and the scan's own look at the path is caught here.
    if (!roots.admits(stored.session->root_path))
        co_return api_error_response(http::Status::forbidden, std::string(outside_roots_text));
    auto dropped = co_await sessions.insert(std::move(stored.session));
    http::Response response = http::json_response(http::Status::ok, std::move(stored.answer));
    give_back_memory_after(response, std::move(dropped));
    co_return response;
}

// The start-up session never changes, so its whole answer is written once and then shared by
// every request for it.
boost::asio::awaitable<http::Response> initial_scan_handler(SessionStore& sessions) {
    auto view = co_await sessions.read();
    SessionStore::Session initial = view.find_shared(std::string(initial_scan_id));
    view.unlock();
    if (!initial) co_return api_error_response(http::Status::not_found, "No active initial scan");
    auto answer = [initial] {
        return initial->cached_text([](const ScanData& scan) { return scan_answer_json(scan, false); });
    };
    http::Response response = http::json_response(http::Status::ok, {});
    response.body = co_await run_blocking(std::move(answer));
    co_return response;
}

namespace {

// The position of the file `name` directly inside the scanned folder.
std::optional<std::size_t> index_of_name(const ScanData& data, const std::string& name) {
    const std::filesystem::path wanted = data.root_path / name;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data.path(i) == wanted.native()) return i;
    return std::nullopt;
}

}  // namespace

boost::asio::awaitable<std::optional<std::size_t>> run_startup_scan(SessionStore& sessions, const ShowTarget& target) {
    const std::string& dir = target.folder;
    auto scan = [&] { return scan_directory(dir, target.recursive, std::string(initial_scan_id)); };
    auto outcome = co_await run_blocking(std::move(scan));
    if (auto* failure = std::get_if<ScanError>(&outcome)) {
        std::cerr << "Warning: Failed to scan initial directory '" << dir << "': " << failure->message << std::endl;
        co_return std::nullopt;
    }
    ScanData& data = std::get<ScanResult>(outcome).data;
    std::cout << "Found " << data.size() << " media items in initial directory: " << dir << std::endl;
    const auto start = target.start_name ? index_of_name(data, *target.start_name) : std::nullopt;
    co_await sessions.insert(std::make_shared<const ScanData>(std::move(data)));
    co_return start;
}

}  // namespace glimmerdeck
