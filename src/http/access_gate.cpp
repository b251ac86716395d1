// The token gate: cookie, bearer header or link token in; redirect or 401 out.

#include "http/access_gate.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <vector>

#include "http/decode.hpp"
#include "os/access_token.hpp"

namespace glimmerdeck::http {

namespace {

// The one key that link_tokens collects, target_without_token strips and redact_token hides.
constexpr std::string_view token_parameter = "token";
constexpr std::string_view refusal_text =
    "This server needs its access link: open the link that the Glimmerdeck console shows, or scan its QR code";

constexpr std::string_view refusal_page = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Glimmerdeck needs its link</title>
<style>
body { font: 1.1rem/1.5 system-ui, sans-serif; background: #111; color: #eee; max-width: 34rem; margin: 3rem auto; padding: 0 1.25rem; }
code { color: #fc6; }
</style>
</head>
<body>
<h1>This slideshow needs its link</h1>
<p>Open the link that Glimmerdeck printed in its console on the computer it runs on: it ends in
<code>?token=</code> followed by the access token. A phone can scan the QR code printed below it.</p>
<p>Each start makes a new token, so an old link stops working when Glimmerdeck restarts.</p>
</body>
</html>
)";

// Trims only spaces and tabs, and an all-blank text gives an empty view; "  Bearer T " becomes
// "Bearer T".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The values of the `token` query parameters, decoded; nothing when the query cannot be read.
std::optional<std::vector<std::string>> link_tokens(std::string_view query) {
    // Every pair keyed token counts, so ?token=a&token=b gives two and check refuses it. One
    // malformed escape anywhere makes the whole query unreadable, and check then relies on the
    // header credentials alone.
    std::vector<std::string> tokens;
    for (const auto& pair : split_query(query)) {
        auto key = strict_percent_decode(pair.key, false);
        auto value = strict_percent_decode(pair.value, false);
        if (!key || !value) return std::nullopt;
        if (*key == token_parameter) tokens.push_back(std::move(*value));
    }
    return tokens;
}

// Path and query without the `token` parameters.
std::string target_without_token(const Request& request) {
    // Erases every token pair, so /?token=T&x=1 becomes /?x=1 and /?token=T becomes /. A target
    // that cannot be parsed falls back to the bare path, dropping its whole query.
    const std::string target(request.header.target());
    const auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed) return std::string(request.path);
    boost::urls::url url(*parsed);
    url.params().erase(token_parameter);
    std::string location(url.encoded_path());
    if (!url.params().empty()) location.append("?").append(url.encoded_query());
    return location;
}

Response refusal(const Request& request) {
    // Only /api and paths under /api/ get JSON; /apis gets the HTML page.
    const bool api = request.path == "/api" || request.path.starts_with("/api/");
    Response response{Status::unauthorized, {}, {}};
    if (api) {
        boost::json::object error;
        error["error"] = refusal_text;
        response.body = boost::json::serialize(error);
        response.headers.set(beast_http::field::content_type, content_type_json);
    } else {
        response.body = refusal_page;
        response.headers.set(beast_http::field::content_type, "text/html; charset=utf-8");
    }
    // A 401 carries WWW-Authenticate, and no-store keeps the refusal from being served from a
    // cache later.
    response.headers.set(beast_http::field::www_authenticate, "Bearer realm=\"glimmerdeck\"");
    response.headers.set(beast_http::field::cache_control, "no-store");
    return response;
}

}  // namespace

// Browsers do not separate cookies by port, so the port in the cookie name keeps servers on
// different ports of one host from overwriting each other's cookie.
AccessGate::AccessGate(std::string token, std::uint16_t port)
    : token_(std::move(token)), cookie_name_("glimmerdeck-" + std::to_string(port)) {}

// Reads every Authorization and Cookie field and ORs the results instead of stopping early, so one
// matching credential among several admits the request.
bool AccessGate::carries_token(const RequestHeader& header) const {
    bool found = false;
    for (const auto& field : header) {
        if (field.name() == beast_http::field::authorization) {
            const std::string_view value = trimmed(field.value());
            // The prefix is case-sensitive and needs at least one character after it. The rest is
            // trimmed again, so "Bearer   T" matches token T.
            if (value.size() > 7 && value.substr(0, 7) == "Bearer ")
                found |= constant_time_equal(token_, trimmed(value.substr(7)));
        } else if (field.name() == beast_http::field::cookie) {
            std::string_view rest = field.value();
            while (!rest.empty()) {
                const auto semicolon = rest.find(';');
                // Each ;-separated pair is trimmed and compared only when its name equals
                // cookie_name_; with port 8080, "a=1; glimmerdeck-8080=T" matches.
                const std::string_view pair = trimmed(rest.substr(0, semicolon));
                rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
                const auto equals = pair.find('=');
                if (equals != std::string_view::npos && pair.substr(0, equals) == cookie_name_)
                    found |= constant_time_equal(token_, pair.substr(equals + 1));
            }
        }
    }
    return found;
}

// The link was right: the cookie takes over from the token, which leaves the address bar.
Response AccessGate::admit(const Request& request) const {
    Response response = empty_response(Status::see_other);
    response.headers.set(beast_http::field::location, target_without_token(request));
    // Path=/ sends the cookie to every route, including /api. HttpOnly hides it from page scripts,
    // and SameSite=Strict withholds it from cross-site requests.
    response.headers.set(beast_http::field::set_cookie,
                         cookie_name_ + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    response.headers.set(beast_http::field::cache_control, "no-store");
    // Keeps the token-bearing address out of the Referer of the redirected request.
    response.headers.set("referrer-policy", "no-referrer");
    return response;
}

// Nothing lets the request through; a Response is sent in its place. A link token decides alone.
// Without one, or when the query cannot be read, the headers decide.
std::optional<Response> AccessGate::check(const Request& request) const {
    const auto tokens = link_tokens(request.query);
    if (tokens && !tokens->empty()) {
        // A wrong link is refused even beside a good cookie: its owner should learn it is stale.
        const bool right = tokens->size() == 1 && constant_time_equal(token_, tokens->front());
        const auto method = request.header.method();
        if (right && (method == beast_http::verb::get || method == beast_http::verb::head)) return admit(request);
        // A right token on another method, such as POST, passes without a redirect, which keeps
        // its method and body.
        if (right) return std::nullopt;
        return refusal(request);
    }
    if (carries_token(request.header)) return std::nullopt;
    return refusal(request);
}

// Keeps the path and every pair, hiding the value when the key is token or either half fails
// strict decoding. /a?token=T&x=1&y=%zz gives /a?token=[hidden]&x=1&y=[hidden]. Pairs without =
// are kept as written.
std::string redact_token(std::string_view target) {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return std::string(target);
    std::string redacted(target.substr(0, question + 1));
    std::string_view rest = target.substr(question + 1);
    while (true) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const auto equals = pair.find('=');
        // A pair that cannot be decoded might still be a token to someone: hide its value too.
        bool hide = false;
        if (equals != std::string_view::npos) {
            const auto key = strict_percent_decode(pair.substr(0, equals), false);
            hide = !key || !strict_percent_decode(pair.substr(equals + 1), false) || *key == token_parameter;
        }
        // equals is set whenever hide is, so the key is kept as written, still encoded.
        if (hide)
            redacted.append(pair.substr(0, equals)).append("=[hidden]");
        else
            redacted.append(pair);
        if (amp == std::string_view::npos) break;
        redacted += '&';
        rest = rest.substr(amp + 1);
    }
    return redacted;
}

}  // namespace glimmerdeck::http
