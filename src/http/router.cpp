// Route matching: exact paths, one-segment parameters, methods and the fallback.

#include "http/router.hpp"

#include <algorithm>

namespace glimmerdeck::http {

namespace {

// The path must begin with '/'. A path of just "/" yields one empty segment.
std::vector<std::string> split_segments(std::string_view path) {
    std::vector<std::string> segments;
    // The leading '/' opens the first segment; "/a/" has the segments "a" and "".
    std::size_t start = 1;
    while (true) {
        const auto slash = path.find('/', start);
        // When no slash remains, slash - start is huge, so substr takes the rest of the path.
        segments.emplace_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

bool is_parameter(std::string_view segment) { return segment.starts_with('{') && segment.ends_with('}'); }

std::string allow_header(const std::vector<Method>& methods) {
    std::string allow;
    for (Method method : methods) {
        if (!allow.empty()) allow += ',';
        // Methods are joined without spaces, for example "GET,HEAD".
        allow += beast_http::to_string(method);
    }
    return allow;
}

}  // namespace

// Rows are kept in the order they are registered, and dispatch stops at the first path match, so
// earlier rows win.
Router& Router::route(std::string_view pattern, std::initializer_list<Method> methods, Handler handler) {
    Row row{split_segments(pattern), methods, {}, std::move(handler)};
    const auto has = [&](Method m) { return std::find(row.methods.begin(), row.methods.end(), m) != row.methods.end(); };
    // HEAD is added before the allow text is built, so a 405 answer from a GET row lists HEAD too.
    if (has(Method::get) && !has(Method::head)) row.methods.push_back(Method::head);
    row.allow = allow_header(row.methods);
    rows_.push_back(std::move(row));
    return *this;
}

Router& Router::fallback(Handler handler) {
    fallback_ = std::move(handler);
    return *this;
}

bool Router::match(const Row& row, std::string_view path, std::vector<std::string_view>& params) {
    // A target that does not begin with '/', such as "*", matches no row and goes to the fallback.
    if (!path.starts_with('/')) return false;
    params.clear();
    std::size_t start = 1;
    for (std::size_t i = 0; i < row.segments.size(); ++i) {
        // This happens when the path runs out before the pattern does: "/a" against "/a/b".
        if (start > path.size()) return false;
        const auto slash = path.find('/', start);
        const bool last = i + 1 == row.segments.size();
        // Only the last pattern segment may reach the end of the path. "/a/b" fails against "/a",
        // and so does "/a/" because of its trailing slash.
        if (last != (slash == std::string_view::npos)) return false;
        const std::string_view segment = path.substr(start, slash - start);
        if (is_parameter(row.segments[i])) {
            // An empty segment binds no parameter, so "/users/" does not match "/users/{id}".
            if (segment.empty()) return false;
            params.push_back(segment);
        } else if (segment != row.segments[i]) {
            return false;
        }
        // Past the end, start becomes size + 1, so the check at the top of the loop fails if the
        // pattern still has segments.
        start = slash == std::string_view::npos ? path.size() + 1 : slash + 1;
    }
    return true;
}

Router& Router::guard(Guard guard) {
    guard_ = std::move(guard);
    return *this;
}

boost::asio::awaitable<Response> Router::dispatch(Request& request) const {
    if (guard_) {
        // The guard runs before any matching, so it covers fallback requests as well.
        if (auto refusal = guard_(request)) co_return std::move(*refusal);
    }
    for (const Row& row : rows_) {
        if (!match(row, request.path, request.params)) continue;
        // The first row whose path matches decides the outcome. A later row with the same pattern
        // but other methods never answers.
        if (std::find(row.methods.begin(), row.methods.end(), request.header.method()) == row.methods.end()) {
            Response response = empty_response(Status::method_not_allowed);
            response.headers.set(beast_http::field::allow, row.allow);
            co_return response;
        }
        co_return co_await row.handler(request);
    }
    // A row that matched only part of the path may have left parameters behind, so they are
    // cleared before the fallback sees the request.
    request.params.clear();
    co_return co_await fallback_(request);
}

}  // namespace glimmerdeck::http
