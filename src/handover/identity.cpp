// The identity answer and its recognition.

#include "handover/identity.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

namespace glimmerdeck {

namespace {

constexpr std::string_view app_name = "glimmerdeck";

}  // namespace

// The version comes from GLIMMERDECK_VERSION. is_glimmerdeck_identity checks only app, so app_name
// must stay the same across versions.
std::string identity_json() {
    boost::json::object identity;
    identity["app"] = app_name;
    identity["version"] = GLIMMERDECK_VERSION;
    return boost::json::serialize(identity);
}

boost::asio::awaitable<http::Response> identity_handler() {
    co_return http::json_response(http::Status::ok, identity_json());
}

// A body that is not a JSON object, that lacks app, or whose app is not a string is not an
// identity; extra fields are ignored.
bool is_glimmerdeck_identity(std::string_view body) {
    boost::system::error_code error;
    const boost::json::value value = boost::json::parse(body, error);
    if (error || !value.is_object()) return false;
    const auto* app = value.as_object().if_contains("app");
    return app != nullptr && app->is_string() && app->as_string() == app_name;
}

}  // namespace glimmerdeck
