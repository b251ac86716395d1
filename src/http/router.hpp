#pragma once
// Route table: exact paths, one-segment parameters, method rules and a fallback.

#include <boost/asio/awaitable.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace glimmerdeck::http {

using Method = beast_http::verb;

// A check that every request dispatched passes before its row is picked; an answer refuses it.
using Guard = std::function<std::optional<Response>(const Request&)>;

class Router {
public:
    // `pattern` is an absolute path whose segments are literal or "{name}" (one non-empty segment).
    // A GET row also answers HEAD with the GET handler; the server drops the body.
    Router& route(std::string_view pattern, std::initializer_list<Method> methods, Handler handler);
    Router& fallback(Handler handler);
    Router& guard(Guard guard);

    // Picks the row by path, then by method: a path match with a foreign method is 405 with
    // "allow"; no path match goes to the fallback.
    boost::asio::awaitable<Response> dispatch(Request& request) const;

private:
    struct Row {
        std::vector<std::string> segments;  // "{...}" marks a parameter
        std::vector<Method> methods;
        std::string allow;
        Handler handler;
    };
    static bool match(const Row& row, std::string_view path, std::vector<std::string_view>& params);

    std::vector<Row> rows_;
    Handler fallback_;
    Guard guard_;
};

}  // namespace glimmerdeck::http
