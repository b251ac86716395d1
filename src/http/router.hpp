#pragma once
// Route table: exact paths, one-segment parameters, method rules and a fallback.

#include <boost/asio/awaitable.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace glimmerdeck::http {

using Method = beast_http::verb;

class Router {
public:
    // `pattern` is an absolute path whose segments are literal or "{name}" (one non-empty segment).
    // A GET row also answers HEAD with the GET handler; the server drops the body.
    Router& route(std::string_view pattern, std::initializer_list<Method> methods, Handler handler);
    Router& fallback(Handler handler);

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
};

}  // namespace glimmerdeck::http
