// The client side of one running server: recognise it, have it scan, show the link.

#include "handover/handover.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>

#include "handover/identity.hpp"
#include "os/browser_opener.hpp"
#include "os/listen_address.hpp"
#include "os/listener_owner.hpp"
#include "os/path_text.hpp"

namespace glimmerdeck {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

// One expiry covers connect, write and read together, because exchange sets it once on the stream.
constexpr auto identity_timeout = std::chrono::seconds(2);
// The running server scans on the request; a large folder on a slow disk takes a while.
constexpr auto scan_timeout = std::chrono::minutes(10);

using Answer = http::response<http::string_body>;

// A server bound to every address is reached on the loopback address of its family.
tcp::endpoint reachable(tcp::endpoint endpoint) {
    if (endpoint.address().is_unspecified())
        endpoint.address(endpoint.address().is_v4() ? asio::ip::address(asio::ip::address_v4::loopback())
                                                    : asio::ip::address(asio::ip::address_v6::loopback()));
    return endpoint;
}

// The token a server reachable from the network keeps for programs of its user.
std::optional<std::string> stored_access_token(unsigned port) {
    // The port in the file name keeps the tokens of servers on different ports apart. Port 8080
    // reads glimmerdeck-8080.token under XDG_RUNTIME_DIR when that is an absolute path, otherwise
    // under /tmp/glimmerdeck-<euid>.
    const std::string name = "glimmerdeck-" + std::to_string(port) + ".token";
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path path =
        runtime_dir != nullptr && *runtime_dir == '/'
            ? std::filesystem::path(runtime_dir) / name
            : std::filesystem::path("/tmp") / ("glimmerdeck-" + std::to_string(::geteuid())) / name;
    std::ifstream file(path);
    std::string token;
    // Only the first line is the token. A file that cannot be opened, or that has an empty first
    // line, gives nothing.
    if (!std::getline(file, token) || token.empty()) return std::nullopt;
    return token;
}

// One request on a fresh connection; nothing when the server cannot be reached or does not answer in time.
asio::awaitable<std::optional<Answer>> exchange(const tcp::endpoint& endpoint, http::request<http::string_body> request,
                                                std::chrono::steady_clock::duration timeout) {
    // Runs on the calling coroutine's executor. When the expiry passes, the pending operation
    // fails with a system_error, which turns into nothing below just as a refused connection does.
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    stream.expires_after(timeout);
    request.set(http::field::host, socket_address_text(endpoint));
    // Sets Content-Length to match the body, which matters for the JSON body of the scan request.
    request.prepare_payload();
    http::response_parser<http::string_body> parser;
    // A scan answer lists every item, so the parser's default body limit is lifted.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::flat_buffer buffer;
    try {
        co_await stream.async_connect(endpoint, asio::use_awaitable);
        co_await http::async_write(stream, request, asio::use_awaitable);
        co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
    } catch (const boost::system::system_error&) {
        co_return std::nullopt;
    }
    co_return parser.release();
}

http::request<http::string_body> request_for(http::verb method, std::string target, const std::optional<std::string>& token) {
    // Version 11 is HTTP/1.1; the Authorization header is added only when a token is known.
    http::request<http::string_body> request(method, target, 11);
    if (token) request.set(http::field::authorization, "Bearer " + *token);
    return request;
}

struct RunningServer {
    tcp::endpoint endpoint;
    std::optional<std::string> token;  // when the server asks for one
};

// The server on the port when it is a Glimmerdeck of this user.
asio::awaitable<std::optional<RunningServer>> find_running_server(const tcp::endpoint& endpoint) {
    // The first identity request goes without a token. A 401 means the server wants one, so the
    // stored token is read and the request is repeated once. Any other failure, a non-200 answer
    // or a body that does not name this program gives nothing.
    RunningServer server{reachable(endpoint), std::nullopt};
    auto answer = co_await exchange(server.endpoint, request_for(http::verb::get, "/api/identity", {}), identity_timeout);
    if (answer && answer->result() == http::status::unauthorized) {
        server.token = stored_access_token(server.endpoint.port());
        if (!server.token) co_return std::nullopt;
        answer = co_await exchange(server.endpoint, request_for(http::verb::get, "/api/identity", server.token),
                                   identity_timeout);
    }
    if (!answer || answer->result() != http::status::ok || !is_glimmerdeck_identity(answer->body()))
        co_return std::nullopt;
    // Another user's server must not be handed this user's folders.
    if (!port_listened_by(server.endpoint.port(), ::geteuid())) co_return std::nullopt;
    co_return server;
}

// Prefers the JSON error string, so {"error":"Path is not a directory"} prints that text. A body
// that is not such an object falls back to the status, for example "HTTP status 500".
std::string error_text(const Answer& answer) {
    boost::system::error_code error;
    const boost::json::value body = boost::json::parse(answer.body(), error);
    if (!error && body.is_object())
        if (const auto* text = body.as_object().if_contains("error"); text && text->is_string())
            return std::string(text->as_string());
    return "HTTP status " + std::to_string(answer.result_int());
}

// total is the number of items; start indexes the items array and is 0 unless a name matched.
struct ShownScan {
    std::string scan_id;
    std::string root_path;
    std::size_t total = 0;
    std::size_t start = 0;
};

// The scan answer's id, folder, count, and the index of the item named `start_name`.
std::optional<ShownScan> read_scan(const std::string& body, const std::optional<std::string>& start_name) {
    boost::system::error_code error;
    const boost::json::value value = boost::json::parse(body, error);
    if (error || !value.is_object()) return std::nullopt;
    const auto& scan = value.as_object();
    const auto* scan_id = scan.if_contains("scan_id");
    const auto* root_path = scan.if_contains("root_path");
    const auto* items = scan.if_contains("items");
    // A missing or mistyped scan_id, root_path or items makes the whole answer unreadable.
    if (!scan_id || !scan_id->is_string() || !root_path || !root_path->is_string() || !items || !items->is_array())
        return std::nullopt;
    ShownScan shown{std::string(scan_id->as_string()), std::string(root_path->as_string()), items->as_array().size(), 0};
    if (!start_name) return shown;
    // The name is compared exactly with each item's relative_path after path_to_text, and the
    // first equal item wins. A start_name matching items[2] gives start 2; no match keeps 0.
    const std::string wanted = path_to_text(*start_name);
    const auto& list = items->as_array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto* relative = list[i].is_object() ? list[i].as_object().if_contains("relative_path") : nullptr;
        if (relative && relative->is_string() && relative->as_string() == wanted) {
            shown.start = i;
            break;
        }
    }
    return shown;
}

// The page's address for a scan and item; a token link is exchanged for a cookie on arrival.
std::string page_link(const RunningServer& server, const std::optional<ShownScan>& scan) {
    // With token T, scan id abc and start 2, the link is the server URL followed by
    // /?token=T#/s/abc/2. The fragment stays in the browser, while the query token reaches the
    // access gate.
    std::string link = server_url(server.endpoint) + "/";
    if (server.token) link += "?token=" + *server.token;
    if (scan) link += "#/s/" + scan->scan_id + "/" + std::to_string(scan->start);
    return link;
}

// Returns the exit status. It is 1, after printing an error, when there is no answer, a non-200
// answer or an unreadable scan; otherwise it is 0 after printing the link.
asio::awaitable<int> ask_to_scan(const RunningServer& server, const HandoverRequest& request) {
    // The running server has its own working folder; it makes the path canonical itself.
    const std::string folder = path_to_text(std::filesystem::absolute(*request.folder));
    boost::json::object body;
    body["path"] = folder;
    body["recursive"] = request.recursive;
    auto scan_request = request_for(http::verb::post, "/api/scan", server.token);
    scan_request.set(http::field::content_type, "application/json");
    scan_request.body() = boost::json::serialize(body);
    const auto answer = co_await exchange(server.endpoint, std::move(scan_request), scan_timeout);
    if (!answer) {
        std::cerr << "Error: The running Glimmerdeck did not answer the scan of " << folder << std::endl;
        co_return 1;
    }
    if (answer->result() != http::status::ok) {
        std::cerr << "Error: " << error_text(*answer) << std::endl;
        co_return 1;
    }
    const auto scan = read_scan(answer->body(), request.start_name);
    if (!scan) {
        std::cerr << "Error: The running Glimmerdeck sent a scan answer that cannot be read" << std::endl;
        co_return 1;
    }
    const std::string link = page_link(server, scan);
    std::cout << "Found " << scan->total << " media items in " << scan->root_path << "\n Showing them at: " << link
              << std::endl;
    // The browser is opened only after a readable scan, so it never lands on a failed one.
    if (request.open_browser) open_browser_now(link);
    co_return 0;
}

}  // namespace

// Nothing means no server of this user answered and nothing was printed; otherwise the result is
// the exit status.
asio::awaitable<std::optional<int>> hand_over_to_running_server(tcp::endpoint endpoint, HandoverRequest request) {
    const auto server = co_await find_running_server(endpoint);
    if (!server) co_return std::nullopt;
    std::cout << "Glimmerdeck is already running at: " << server_url(server->endpoint) << std::endl;
    if (request.folder) co_return co_await ask_to_scan(*server, request);
    // Without a folder the link has no scan fragment. It is printed again only when it carries a
    // token, since the plain URL was already printed above.
    const std::string link = page_link(*server, std::nullopt);
    if (server->token) std::cout << " Open it at: " << link << std::endl;
    if (request.open_browser) open_browser_now(link);
    co_return 0;
}

}  // namespace glimmerdeck
