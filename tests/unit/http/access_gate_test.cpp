// The token gate: which requests pass, which get the cookie and a redirect, which get 401.

#include "http/access_gate.hpp"

#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>

#include <string>
#include <utility>
#include <vector>

namespace asio = boost::asio;
using Field = boost::beast::http::field;
using Method = boost::beast::http::verb;
using namespace glimmerdeck::http;

namespace {

// Fixed 32-character token; the gate compares it exactly, so its uppercase form counts as wrong.
constexpr std::string_view token = "0123456789abcdef0123456789abcdef";

// Body source that yields an empty read; the gate decides on the header, path and query alone.
class NoBody final : public BodySource {
public:
    asio::awaitable<BodyRead> read_all(std::size_t) override { co_return BodyRead{}; }
};

// Reduces the gate's answer to the fields the tests compare.
struct Outcome {
    unsigned status = 0;  // 0: the request passes
    std::string location;
    std::string set_cookie;
    std::string content_type;
};

// Splits target at the first '?' into path and query; without a '?' the query is empty. The gate
// is built for port 3000. An empty optional from check means the request passes.
Outcome check(Method method, std::string_view target, const std::vector<std::pair<Field, std::string>>& fields = {}) {
    RequestHeader header;
    header.method(method);
    header.target(target);
    for (const auto& [name, value] : fields) header.insert(name, value);
    NoBody body;
    const auto question = target.find('?');
    Request request{header, target.substr(0, question),
                    question == std::string_view::npos ? std::string_view{} : target.substr(question + 1), {}, body};
    const AccessGate gate{std::string(token), 3000};
    const auto answer = gate.check(request);
    if (!answer) return {};
    return {static_cast<unsigned>(answer->status), std::string(answer->headers[Field::location]),
            std::string(answer->headers[Field::set_cookie]), std::string(answer->headers[Field::content_type])};
}

// The cookie name carries the port, so a server on another port does not accept this cookie.
const std::string good_cookie = "glimmerdeck-3000=" + std::string(token);

// The cookie may sit among others or in a second Cookie header, and a Bearer header alone
// suffices; both GET and POST pass.
TEST(AccessGate, PassesWithTheCookieOrBearerHeader) {
    const std::vector<std::pair<Field, std::string>> cases[] = {
        {{Field::cookie, good_cookie}},
        {{Field::cookie, "theme=dark; " + good_cookie + "; lang=en"}},
        {{Field::cookie, "theme=dark"}, {Field::cookie, good_cookie}},
        {{Field::authorization, "Bearer " + std::string(token)}},
    };
    for (const auto& fields : cases) {
        EXPECT_EQ(check(Method::get, "/api/scan/initial", fields).status, 0u) << fields.front().second;
        EXPECT_EQ(check(Method::post, "/api/scan", fields).status, 0u) << fields.front().second;
    }
}

// Each case varies one thing: case, length, cookie name, scheme, or a missing or 10 KiB value.
// Every one gives 401.
TEST(AccessGate, RefusesEveryWrongCredential) {
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    const std::vector<std::pair<Field, std::string>> cases[] = {
        {},
        {{Field::cookie, "glimmerdeck-3000=" + upper}},
        {{Field::cookie, good_cookie + "x"}},
        {{Field::cookie, "glimmerdeck-3000="}},
        {{Field::cookie, "glimmerdeck-3001=" + std::string(token)}},  // another server's cookie
        {{Field::cookie, "xglimmerdeck-3000=" + std::string(token)}},
        {{Field::cookie, "glimmerdeck-3000=" + std::string(10 * 1024, 'a')}},
        {{Field::authorization, "Bearer " + upper}},
        {{Field::authorization, "Basic " + std::string(token)}},
        {{Field::authorization, "Bearer"}},
    };
    for (const auto& fields : cases) {
        const std::string shown = fields.empty() ? "(none)" : fields.front().second.substr(0, 60);
        EXPECT_EQ(check(Method::get, "/api/browse", fields).status, 401u) << shown;
    }
}

// GET or HEAD with the right token in the query gives a 303 to the same path. Only the token pair
// is removed; the other pairs stay byte for byte, and a percent-encoded key is recognized. The
// cookie set is HttpOnly and SameSite=Strict over the whole site.
TEST(AccessGate, RightLinkGivesTheCookieAndDropsTheTokenFromTheUrl) {
    const std::pair<std::string, std::string> cases[] = {
        {"/?token=" + std::string(token), "/"},
        {"/?a=1&token=" + std::string(token) + "&b=%20x", "/?a=1&b=%20x"},
        {"/api/media/initial/3?token=" + std::string(token), "/api/media/initial/3"},
        {"/?%74oken=" + std::string(token), "/"},  // the name percent-encoded
    };
    for (const auto& [target, location] : cases) {
        for (const Method method : {Method::get, Method::head}) {
            const Outcome outcome = check(method, target);
            EXPECT_EQ(outcome.status, 303u) << target;
            EXPECT_EQ(outcome.location, location) << target;
            EXPECT_EQ(outcome.set_cookie, good_cookie + "; Path=/; HttpOnly; SameSite=Strict") << target;
        }
    }
}

// A bad, empty or repeated token in the query gives 401 even with a valid cookie alongside it.
TEST(AccessGate, WrongLinksAreRefusedEvenBesideAGoodCookie) {
    const std::string targets[] = {
        "/?token=" + std::string("0123456789ABCDEF0123456789ABCDEF"),
        "/?token=" + std::string(token) + "0",
        "/?token=" + std::string(token).substr(1),
        "/?token=",
        "/?token",
        "/?token=" + std::string(10 * 1024, '0'),
        "/?token=" + std::string(token) + "&token=" + std::string(token),
    };
    for (const auto& target : targets) {
        EXPECT_EQ(check(Method::get, target).status, 401u) << target.substr(0, 80);
        EXPECT_EQ(check(Method::get, target, {{Field::cookie, good_cookie}}).status, 401u) << target.substr(0, 80);
    }
}

// The query is a view into the request's buffer: what follows it must not count.
TEST(AccessGate, ReadsTheQueryToItsEndOnly) {
    // The query view below ends after "token=" plus 32 characters, that is 38 bytes. Had the gate
    // read on into "&token=more", it would see a second token and refuse.
    const std::string buffer = "token=" + std::string(token) + "&token=more HTTP/1.1";
    RequestHeader header;
    header.method(Method::get);
    header.target("/?token=" + std::string(token));
    NoBody body;
    Request request{header, "/", std::string_view(buffer).substr(0, 6 + token.size()), {}, body};
    const auto answer = AccessGate(std::string(token), 3000).check(request);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, Status::see_other);
}

// A right token on POST passes as is, with no redirect or cookie.
TEST(AccessGate, ARightLinkOnOtherMethodsPassesWithoutARedirect) {
    EXPECT_EQ(check(Method::post, "/api/scan?token=" + std::string(token)).status, 0u);
}

// The 401 body is JSON for "/api" and paths below it, and the HTML page elsewhere; "/apix" is not
// below "/api".
TEST(AccessGate, RefusalIsJsonUnderApiAndAPageElsewhere) {
    const std::pair<std::string, std::string> cases[] = {
        {"/api/browse", "application/json"},
        {"/api/media/initial/0", "application/json"},
        {"/api", "application/json"},
        {"/", "text/html; charset=utf-8"},
        {"/assets/index.js", "text/html; charset=utf-8"},
        {"/apix", "text/html; charset=utf-8"},
    };
    for (const auto& [target, type] : cases) EXPECT_EQ(check(Method::get, target).content_type, type) << target;
}

// The value of any key that decodes to "token" becomes "[hidden]". A key whose escapes cannot be
// decoded is hidden too, while "tokens" and the rest of the target stay unchanged.
TEST(AccessGate, RedactsTheTokenForTheLog) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/?token=secret", "/?token=[hidden]"},
        {"/api/browse?path=%2Fhome&token=secret&x", "/api/browse?path=%2Fhome&token=[hidden]&x"},
        {"/?%74oken=secret", "/?%74oken=[hidden]"},
        {"/?bad%zz=secret", "/?bad%zz=[hidden]"},
        {"/?tokens=kept", "/?tokens=kept"},
        {"/plain", "/plain"},
        {"/?", "/?"},
    };
    for (const auto& [target, logged] : cases) EXPECT_EQ(redact_token(target), logged) << target;
}

}  // namespace
