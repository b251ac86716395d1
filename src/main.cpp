// Start-up: the run-time, logging, the command line, the start-up scan, the listener, the
// banner, the browser, then serving until the process is ended.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "app/app.hpp"
#include "http/access_gate.hpp"
#include "os/access_banner.hpp"
#include "os/access_token.hpp"
#include "handover/handover.hpp"
#include "scan/scan_endpoints.hpp"
#include "os/browser_opener.hpp"
#include "os/cli.hpp"
#include "os/descriptor_limit.hpp"
#include "http/server.hpp"
#include "os/listen_address.hpp"
#include "os/logging.hpp"
#include "os/network_addresses.hpp"
#include "os/os_error.hpp"
#include "os/runtime.hpp"
#include "os/token_file.hpp"
#include "scan/show_target.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace glimmerdeck {
namespace {

// Printed for every listener, before any token lines from lock_down.
void print_banner(const std::string& url) {
    const std::string rule(56, '=');
    std::cout << rule << '\n'
              << " Glimmerdeck is running at: " << url << '\n'
              << " Press Ctrl+C to stop the server\n"
              << rule << std::endl;
}

// GLIMMERDECK_TOKEN when set and usable, or the usage-error text.
std::variant<std::optional<std::string>, std::string> fixed_token_from_environment() {
    // An unset variable is no fixed token, and lock_down then draws a random one.
    const char* value = std::getenv(std::string(access_token_variable).c_str());
    if (value == nullptr) return std::optional<std::string>();
    // A token that is set but refused is a usage error, never silently replaced by a random one.
    if (auto problem = access_token_problem(value))
        return "Error: " + std::string(access_token_variable) + " cannot be used: " + *problem;
    return std::optional<std::string>(value);
}

// The token rides as a query on the root path, as in U/?token=T for server URL U.
std::string link_with_token(const asio::ip::address& address, unsigned short port, const std::string& token) {
    return server_url(tcp::endpoint(address, port)) + "/?token=" + token;
}

// Removes the token file when Ctrl+C or a termination request ends the process, then ends it
// the way the signal would have.
asio::awaitable<void> remove_token_file_on_signal(std::filesystem::path token_file) {
    // Bound to the executor start runs on, and waits only for the first of the two signals.
    asio::signal_set signals(co_await asio::this_coro::executor, SIGINT, SIGTERM);
    const int signal_number = co_await signals.async_wait(asio::use_awaitable);
    remove_token_file(token_file);
    // Restoring the default action before raising makes the re-raised signal end the process
    // instead of reaching the handler installed for the signal set.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Beyond loopback every request needs the token: this sets up the gate, the token file and the
// lines that tell the user how to get in. Gives the link the browser opens.
std::string lock_down(asio::io_context& context, const AppState& state, http::Router& router,
                      const tcp::endpoint& listening, unsigned short port, std::optional<std::string> fixed_token) {
    const std::string token = fixed_token ? *fixed_token : random_access_token();
    // The guard's lambda owns the gate, so the gate lives as long as the router keeps the guard.
    router.guard([gate = std::make_shared<const http::AccessGate>(token, port)](const http::Request& request) {
        return gate->check(request);
    });

    AccessBannerFacts facts;
    // One link for each address the listener can be reached on.
    for (const auto& address : reachable_addresses(listening.address()))
        facts.links.push_back(link_with_token(address, port, token));
    // An unspecified IPv6 listener takes IPv4 too, so 127.0.0.1 serves for both.
    const auto local = listening.address().is_unspecified() ? asio::ip::address(asio::ip::address_v4::loopback())
                                                            : listening.address();
    facts.local_link = link_with_token(local, port, token);
    facts.folders = state.roots.folders();
    facts.token_file = token_file_path(port);
    // A write failure is kept in the facts so the banner can report it instead of ending start-up.
    facts.token_file_error = write_token_file(facts.token_file, token);
    std::cout << access_banner(facts) << std::flush;
    // The remover is spawned only when the file exists, so there is nothing to clean when writing
    // failed.
    if (!facts.token_file_error) asio::co_spawn(context, remove_token_file_on_signal(facts.token_file), asio::detached);
    // The browser gets the local link with the token, so it passes the gate on its first request.
    return facts.local_link;
}

std::optional<tcp::acceptor> bind_listener(asio::io_context& context, const tcp::endpoint& endpoint,
                                           std::string& error_text) {
    // Error-code overloads never throw; each step runs only when all earlier ones succeeded, and
    // the first failure's code becomes the error text.
    tcp::acceptor acceptor(context);
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    // Set before bind, so a restart can take a port whose old connections still linger in
    // TIME_WAIT.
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
    // --dir wins over PATH and always shows its folder recursively with no starting file.
    if (cli.dir) return std::optional(ShowTarget{*cli.dir, true, std::nullopt});
    if (!cli.path) return std::optional<ShowTarget>();
    auto resolved = show_target_for_path(*cli.path);
    if (auto* target = std::get_if<ShowTarget>(&resolved)) return std::optional(std::move(*target));
    std::cerr << "Error: " << std::get<std::string>(resolved) << "\nRun with --help for more information." << std::endl;
    return exit_usage;
}

HandoverRequest handover_of(const std::optional<ShowTarget>& target, bool no_open) {
    // With nothing named, the handover carries no folder and no starting file; in both branches
    // the last value asks for a browser unless --no-open was given.
    if (!target) return {std::nullopt, true, std::nullopt, !no_open};
    return {target->folder, target->recursive, target->start_name, !no_open};
}

// Steps after the command line; returns only when start-up fails or a running server took over.
asio::awaitable<int> start(Runtime& runtime, Cli cli, std::optional<ShowTarget> target,
                           std::optional<std::string> fixed_token) {
    asio::io_context& context = runtime.main_context();
    const std::string address_text = cli.host + ":" + std::to_string(cli.port);
    const auto endpoint = parse_socket_address(address_text);
    // Port 0 lets the system pick a fresh port, so no running server can be waiting there and the
    // handover is skipped.
    if (endpoint && endpoint->port() != 0) {
        // A status here means another server already listening took the request, and this process
        // exits with it.
        if (auto status = co_await hand_over_to_running_server(*endpoint, handover_of(target, cli.no_open)))
            co_return *status;
    }

    ScanJobSettings job_settings;
    job_settings.entry_delay = std::chrono::microseconds(cli.test_scan_delay_us);
    // Zero or less keeps the settings' default lease.
    if (cli.test_scan_lease_ms > 0) job_settings.lease = std::chrono::milliseconds(cli.test_scan_lease_ms);
    auto state = std::make_shared<AppState>(job_settings);
    // The product is formed in 64 bits, so a value such as 4096 MiB gives 4294967296 bytes instead
    // of wrapping in a narrower type.
    state->renditions.cache().set_capacity(std::uint64_t{cli.rendition_cache_mib} * 1024 * 1024);
    std::optional<std::size_t> start_index;
    // The scan runs before binding, so its result is ready when the first browser request arrives.
    if (target) start_index = co_await run_startup_scan(state->sessions, *target);

    // An unparsable address is reported only here, after any scan, since the handover above simply
    // skipped it.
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

    // The address as given, with the port the system chose when asked for port 0.
    const std::string url = server_url(tcp::endpoint(endpoint->address(), acceptor->local_endpoint().port()));
    print_banner(url);
    auto router = create_router(state);
    std::string browser_url = url;
    state->roots = cli.roots;
    if (!endpoint->address().is_loopback()) {
        // Unconfined roots fall back to defaults built from the target's folder, else --dir; if
        // that still confines nothing, start-up stops.
        if (!state->roots.confined()) state->roots = default_folder_roots(target ? std::optional(target->folder) : cli.dir);
        if (!state->roots.confined()) {
            std::cerr << "Error: no folder to share; name one with --root" << std::endl;
            co_return exit_usage;
        }
        browser_url = lock_down(context, *state, router, *endpoint, acceptor->local_endpoint().port(),
                                std::move(fixed_token));
    }
    if (start_index) {
        const std::string place = "#/s/initial/" + std::to_string(*start_index);
        std::cout << " Starting the show at: " << url << "/" << place << std::endl;
        // A query in the link takes the fragment straight after it, as in U/?token=T#/s/initial/3;
        // a plain URL gets U/#/s/initial/3.
        browser_url += (browser_url.find('?') == std::string::npos ? "/" : "") + place;
    }
    if (!cli.no_open) asio::co_spawn(context, open_browser_later(browser_url), asio::detached);

    http::ServerLimits limits;
    // The cap follows from the raised open-files limit.
    limits.max_connections = connection_cap(raise_open_files_limit());
    // A malformed override list is only printed: the server still starts, with any items before
    // the bad one applied.
    if (const char* overrides = std::getenv("GLIMMERDECK_TEST_LIMITS")) {
        if (auto error = http::apply_test_limits(limits, overrides); !error.empty()) std::cerr << error << std::endl;
    }
    auto service = std::make_shared<http::Service>(
        http::Service{std::move(router), http::HostPolicy(cli.allow_host), limits});
    // Serving is meant to run until the process ends, so a return from it counts as a failure.
    co_await http::serve(std::move(*acceptor), std::move(service), runtime.executors());
    co_return exit_failure;
}

int run(int argc, char** argv) {
    // Held in an optional so a construction failure can be caught here while later code still
    // reaches the runtime through ->.
    std::optional<Runtime> runtime;
    try {
        runtime.emplace(std::thread::hardware_concurrency());
    } catch (const std::exception& error) {
        std::cerr << "Failed building the Runtime: " << error.what() << std::endl;
        // Aborts rather than returning a status, since nothing can run without the runtime.
        std::abort();
    }
    init_logging();
    auto parsed = parse_cli(argc, argv);
    // An int from parse_cli is a finished outcome, such as help or a usage error, and becomes the
    // exit status as is.
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    // The environment token is checked before the PATH is resolved, so a bad token is reported
    // first.
    auto fixed_token = fixed_token_from_environment();
    if (auto* problem = std::get_if<std::string>(&fixed_token)) {
        std::cerr << *problem << std::endl;
        return exit_usage;
    }
    Cli& cli = std::get<Cli>(parsed);
    auto target = show_target_of(cli);
    if (auto* status = std::get_if<int>(&target)) return *status;

    int status = exit_success;
    // When start finishes, the handler records its code, replaced by exit_failure if start threw,
    // then stops the runtime so that run() below returns and status is read.
    asio::co_spawn(runtime->main_context(),
                   start(*runtime, std::move(cli), std::get<std::optional<ShowTarget>>(std::move(target)),
                         std::get<std::optional<std::string>>(std::move(fixed_token))),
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

// Ignoring SIGPIPE makes a write to a closed socket fail with an error the connection code can
// handle, instead of killing the process.
int main(int argc, char** argv) {
    // A client that goes away mid-response is an ordinary event, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    return glimmerdeck::run(argc, argv);
}
