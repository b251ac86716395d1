// The request trace, the host guard, the Fetch Metadata guard and the cross-origin layer.

#include "http/layers.hpp"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>

#include "http/fetch_metadata.hpp"
#include "http/access_gate.hpp"
#include "os/logging.hpp"

namespace glimmerdeck::http {

namespace {

constexpr std::string_view vary_value = "origin, access-control-request-method, access-control-request-headers";

std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool is_port(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits "name:port" or "[v6]:port"; the port part may be absent. Empty name when malformed.
std::string_view host_name_part(std::string_view host) {
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return {};
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && !(rest.starts_with(':') && is_port(rest.substr(1)))) return {};
        return host.substr(0, close + 1);
    }
    const auto colon = host.find(':');
    if (colon == std::string_view::npos) return host;
    if (!is_port(host.substr(colon + 1))) return {};
    return host.substr(0, colon);
}

bool is_ip_literal(std::string_view name) {
    boost::system::error_code error;
    if (name.starts_with('[') && name.ends_with(']')) {
        boost::asio::ip::make_address_v6(std::string(name.substr(1, name.size() - 2)), error);
        return !error;
    }
    boost::asio::ip::make_address_v4(std::string(name), error);
    return !error;
}

bool is_local_name(std::string_view name) { return name == "localhost" || name.ends_with(".localhost"); }

// Cross-origin-resource-policy keeps other sites from embedding the user's pictures with <img> or
// <video>, which no cross-origin header stops and the host guard misses when a page uses the IP address.
Response with_shared_headers(Response response) {
    response.headers.insert(beast_http::field::vary, vary_value);
    response.headers.insert("cross-origin-resource-policy", "same-origin");
    return response;
}

// Preflights are answered here and grant nothing: the page is same-origin and needs no
// cross-origin access, and granting it would let any site read the user's files.
boost::asio::awaitable<Response> cross_origin_layer(const Router& router, Request& request) {
    if (request.header.method() == beast_http::verb::options) co_return with_shared_headers(empty_response(Status::ok));
    co_return with_shared_headers(co_await router.dispatch(request));
}

// Another site's page can make the browser send requests whose answers it cannot read; they
// are refused before any work is done for them.
boost::asio::awaitable<Response> fetch_metadata_guard(const Router& router, Request& request) {
    if (comes_from_another_site(request.header, request.path)) {
        // Closing rather than waiting for a body that would only be skipped.
        Response refusal = with_shared_headers(text_response(Status::forbidden, "Cross-site request refused"));
        refusal.headers.set(beast_http::field::connection, "close");
        co_return refusal;
    }
    co_return co_await cross_origin_layer(router, request);
}

boost::asio::awaitable<Response> host_guard(const Router& router, const HostPolicy& hosts, Request& request) {
    const auto [first, last] = request.header.equal_range(beast_http::field::host);
    if (first != last) {
        const bool single = std::next(first) == last;
        if (!single || !hosts.allows(first->value())) co_return text_response(Status::forbidden, "Host not allowed");
    }
    co_return co_await fetch_metadata_guard(router, request);
}

std::string version_text(unsigned version) {
    return "HTTP/" + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

std::string span_of(const Request& request) {
    return fmt::format("request{{method={} uri={} version={}}}", request.header.method_string(),
                       redact_token(request.header.target()), version_text(request.header.version()));
}

}  // namespace

HostPolicy::HostPolicy(std::vector<std::string> extra_names) {
    for (auto& name : extra_names) extra_names_.push_back(lower_case(name));
}

bool HostPolicy::allows(std::string_view host) const {
    std::string name = lower_case(host_name_part(host));
    if (name.ends_with('.')) name.pop_back();  // a fully qualified "localhost." is the same name
    if (name.empty()) return false;
    return is_ip_literal(name) || is_local_name(name) ||
           std::find(extra_names_.begin(), extra_names_.end(), name) != extra_names_.end();
}

boost::asio::awaitable<Response> handle_request(const Router& router, const HostPolicy& hosts, Request& request) {
    using clock = std::chrono::steady_clock;
    const auto started = clock::now();
    auto& log = trace_log();
    // The span is only written out for events that pass the filter: most requests log nothing.
    const bool debug = log.should_log(spdlog::level::debug);
    if (debug) log.debug("{}: started processing request", span_of(request));

    Response response;
    try {
        response = co_await host_guard(router, hosts, request);
    } catch (const std::exception& error) {
        response = text_response(Status::internal_server_error, error.what());
    }

    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - started).count();
    const unsigned status = static_cast<unsigned>(response.status);
    if (debug) log.debug("{}: finished processing request latency={} ms status={}", span_of(request), latency, status);
    if (status >= 500 && status <= 599)
        log.error("{}: response failed classification=Status code: {} {} latency={} ms", span_of(request), status,
                  beast_http::obsolete_reason(response.status), latency);
    co_return response;
}

}  // namespace glimmerdeck::http
