// Start-up: the run-time, logging, the command line, the start-up scan, the listener, the
// banner, the browser, then serving until the process is ended.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "app/app.hpp"
#include "handover/handover.hpp"
#include "scan/scan_endpoints.hpp"
#include "os/browser_opener.hpp"
#include "os/cli.hpp"
#include "os/descriptor_limit.hpp"
#include "http/server.hpp"
#include "os/listen_address.hpp"
#include "os/logging.hpp"
#include "os/os_error.hpp"
#include "os/runtime.hpp"
#include "scan/show_target.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace glimmerdeck {
namespace {

void print_banner(const std::string& url) {
    const std::string rule(56, '=');
    std::cout << rule << '\n'
              << " Glimmerdeck is running at: " << url << '\n'
              << " Press Ctrl+C to stop the server\n"
              << rule << std::endl;
}

void warn_if_reachable_from_network(const tcp::endpoint& endpoint) {
    if (endpoint.address().is_loopback()) return;
    std::cerr << "Warning: listening on " << endpoint.address().to_string()
              << ": every folder and media file this user can read is now reachable from the network" << std::endl;
}

std::optional<tcp::acceptor> bind_listener(asio::io_context& context, const tcp::endpoint& endpoint,
                                           std::string& error_text) {
    tcp::acceptor acceptor(context);
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        error_text = os_error_text(error.value());
        return std::nullopt;
    }
    return acceptor;
}

// The folder and file named on the command line; a PATH that cannot be shown is a usage error.
std::variant<std::optional<ShowTarget>, int> show_target_of(const Cli& cli) {
    if (cli.dir) return std::optional(ShowTarget{*cli.dir, true, std::nullopt});
    if (!cli.path) return std::optional<ShowTarget>();
    auto resolved = show_target_for_path(*cli.path);
    if (auto* target = std::get_if<ShowTarget>(&resolved)) return std::optional(std::move(*target));
    std::cerr << "Error: " << std::get<std::string>(resolved) << "\nRun with --help for more information." << std::endl;
    return exit_usage;
}

HandoverRequest handover_of(const std::optional<ShowTarget>& target, bool no_open) {
    if (!target) return {std::nullopt, true, std::nullopt, !no_open};
    return {target->folder, target->recursive, target->start_name, !no_open};
}

// Steps after the command line; returns only when start-up fails or a running server took over.
asio::awaitable<int> start(Runtime& runtime, Cli cli, std::optional<ShowTarget> target) {
    asio::io_context& context = runtime.main_context();
    const std::string address_text = cli.host + ":" + std::to_string(cli.port);
    const auto endpoint = parse_socket_address(address_text);
    if (endpoint && endpoint->port() != 0) {
        if (auto status = co_await hand_over_to_running_server(*endpoint, handover_of(target, cli.no_open)))
            co_return *status;
    }

    auto state = std::make_shared<AppState>();
    std::optional<std::size_t> start_index;
    if (target) start_index = co_await run_startup_scan(state->sessions, *target);

    if (!endpoint) {
        std::cerr << "Error: AddrParseError(Socket)" << std::endl;
        co_return exit_failure;
    }
    std::string bind_error;
    auto acceptor = bind_listener(context, *endpoint, bind_error);
    if (!acceptor) {
        std::cerr << "Error: Failed to bind to " << socket_address_text(*endpoint) << ": " << bind_error << ". Try specifying a different port with --port <PORT>"
                  << std::endl;
        co_return exit_failure;
    }

    const std::string url = server_url(*endpoint);
    print_banner(url);
    warn_if_reachable_from_network(*endpoint);
    std::string page = url;
    if (start_index) {
        page += "/#/s/initial/" + std::to_string(*start_index);
        std::cout << " Starting the show at: " << page << std::endl;
    }
    if (!cli.no_open) asio::co_spawn(context, open_browser_later(page), asio::detached);

    http::ServerLimits limits;
    limits.max_connections = connection_cap(raise_open_files_limit());
    auto service = std::make_shared<http::Service>(
        http::Service{create_router(state), http::HostPolicy(cli.allow_host), limits});
    co_await http::serve(std::move(*acceptor), std::move(service), runtime.executors());
    co_return exit_failure;
}

int run(int argc, char** argv) {
    std::optional<Runtime> runtime;
    try {
        runtime.emplace(std::thread::hardware_concurrency());
    } catch (const std::exception& error) {
        std::cerr << "Failed building the Runtime: " << error.what() << std::endl;
        std::abort();
    }
    init_logging();
    auto parsed = parse_cli(argc, argv);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    Cli& cli = std::get<Cli>(parsed);
    auto target = show_target_of(cli);
    if (auto* status = std::get_if<int>(&target)) return *status;

    int status = exit_success;
    asio::co_spawn(runtime->main_context(),
                   start(*runtime, std::move(cli), std::get<std::optional<ShowTarget>>(std::move(target))),
                   [&](std::exception_ptr failure, int code) {
                       status = code;
                       if (failure) {
                           try {
                               std::rethrow_exception(failure);
                           } catch (const std::exception& error) {
                               std::cerr << "Error: " << error.what() << std::endl;
                           }
                           status = exit_failure;
                       }
                       runtime->stop();
                   });
    runtime->run();
    return status;
}

}  // namespace
}  // namespace glimmerdeck

int main(int argc, char** argv) {
    // A client that goes away mid-response is an ordinary event, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    return glimmerdeck::run(argc, argv);
}
