// Route matching, parameters, method rules and the fallback.

#include "http/router.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <string>

namespace asio = boost::asio;
using namespace glimmerdeck::http;

namespace {

// No route in these tests reads its body, so an empty read is enough.
class NoBody final : public BodySource {
public:
    asio::awaitable<BodyRead> read_all(std::size_t) override { co_return BodyRead{}; }
};

// Each handler answers with its name and the parameters it received.
Handler named(std::string name) {
    // The name is captured by value, so each handler owns its copy after named() returns.
    return [name](Request& request) -> asio::awaitable<Response> {
        std::string text = name;
        // Joining parameters with '|' shows their order and their raw text, so an escaped "a%2Fb"
        // proves parameters reach handlers undecoded.
        for (auto param : request.params) text.append("|").append(param);
        co_return text_response(Status::ok, text);
    };
}

// "/api/scan" and "/api/scan/initial" are separate rows with different methods; each braced
// segment matches one path segment and becomes a parameter.
Router test_router() {
    Router router;
    router.route("/api/browse", {Method::get}, named("browse"));
    router.route("/api/scan", {Method::post}, named("scan"));
    router.route("/api/scan/initial", {Method::get}, named("initial"));
    router.route("/api/media/{scan_id}/{item_id}", {Method::get, Method::head}, named("media"));
    router.fallback(named("fallback"));
    return router;
}

struct Outcome {
    unsigned status;
    std::string body;
    std::string allow;
};

Outcome dispatch(const Router& router, Method method, std::string_view target) {
    RequestHeader header;
    header.method(method);
    header.target(target);
    NoBody body;
    // The path is the target up to '?', so "/api/browse?path=x" is matched as "/api/browse".
    Request request{header, target.substr(0, target.find('?')), {}, {}, body};
    asio::io_context context;
    // The dispatch coroutine runs to completion on its own io_context; future.get() rethrows
    // anything the dispatch threw.
    auto future = asio::co_spawn(context, router.dispatch(request), asio::use_future);
    context.run();
    Response response = future.get();
    // A non-text body is reported as empty, and an Allow header that was not set as an empty
    // string.
    const auto* text = std::get_if<std::string>(&response.body);
    return {static_cast<unsigned>(response.status), text ? *text : "",
            std::string(response.headers[boost::beast::http::field::allow])};
}

struct Case {
    Method method;
    std::string target;
    unsigned status;
    std::string body;
    std::string allow;
};

TEST(Router, PicksRowsByPathThenMethod) {
    const Router router = test_router();
    // A GET row also answers HEAD, and the handler's body is returned as it is. A wrong method on
    // a known path gives 405 with an Allow header listing that row's methods, with HEAD added to
    // GET.
    const Case cases[] = {
        {Method::get, "/api/browse", 200, "browse", ""},
        {Method::head, "/api/browse", 200, "browse", ""},
        {Method::get, "/api/browse?path=x", 200, "browse", ""},
        {Method::post, "/api/browse", 405, "", "GET,HEAD"},
        {Method::post, "/api/scan", 200, "scan", ""},
        {Method::get, "/api/scan", 405, "", "POST"},
        {Method::delete_, "/api/scan", 405, "", "POST"},
        {Method::get, "/api/scan/initial", 200, "initial", ""},
        {Method::put, "/api/scan/initial", 405, "", "GET,HEAD"},
        {Method::get, "/api/media/abc/7", 200, "media|abc|7", ""},
        {Method::head, "/api/media/a%2Fb/1", 200, "media|a%2Fb|1", ""},
        {Method::post, "/api/media/abc/7", 405, "", "GET,HEAD"},
        // Near misses go to the fallback, never to a row.
        {Method::get, "/api/browse/", 200, "fallback", ""},
        {Method::get, "/api/scan/", 200, "fallback", ""},
        {Method::get, "/api/media/abc", 200, "fallback", ""},
        {Method::get, "/api/media/abc/7/8", 200, "fallback", ""},
        {Method::get, "/api/media//7", 200, "fallback", ""},
        {Method::get, "/api/media/abc/", 200, "fallback", ""},
        {Method::get, "//api/browse", 200, "fallback", ""},
        {Method::get, "/API/browse", 200, "fallback", ""},
        {Method::post, "/index.html", 200, "fallback", ""},
        {Method::get, "/", 200, "fallback", ""},
    };
    for (const Case& c : cases) {
        // Names the method and target of the failing case in each assertion message.
        SCOPED_TRACE(std::string(boost::beast::http::to_string(c.method)) + " " + c.target);
        const Outcome outcome = dispatch(router, c.method, c.target);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.body, c.body);
        EXPECT_EQ(outcome.allow, c.allow);
    }
}

}  // namespace
