// Serving the embedded web app files, with the page as the fallback.

#include "web/embedded.hpp"

#include <algorithm>
#include <string>

#include "http/mime_types.hpp"

namespace glimmerdeck {

namespace {

// Used only for paths under assets/; 31536000 seconds is 365 days.
constexpr std::string_view immutable_cache = "public, max-age=31536000, immutable";
constexpr std::string_view no_cache = "no-cache";

// Every stored file is answered with status 200 plus the given content type and cache policy, and
// the bytes come straight from the embedded table.
http::Response asset_response(std::string_view content_type, std::string_view cache_control,
                              std::string_view bytes) {
    http::Response response{http::Status::ok, {}, bytes};
    response.headers.set(http::beast_http::field::content_type, content_type);
    response.headers.set(http::beast_http::field::cache_control, cache_control);
    return response;
}

}  // namespace

std::optional<std::string_view> Assets::get(std::string_view path) {
    std::string key(path);
    // Lookup keys always use '/', so "assets\app.js" finds the entry stored as "assets/app.js".
    std::replace(key.begin(), key.end(), '\\', '/');
    const auto table = entries();
    // This binary search needs entries() sorted by path in byte order. lower_bound returns the
    // first entry not below the key, which is why an exact-equality check follows.
    auto found = std::lower_bound(table.begin(), table.end(), key,
                                  [](const AssetEntry& entry, const std::string& wanted) { return entry.path < wanted; });
    if (found == table.end() || found->path != key) return std::nullopt;
    return found->bytes;
}

http::Response static_handler(std::string_view target) {
    // The query is dropped and leading slashes are stripped, so "//assets/a.js?v=1" becomes
    // "assets/a.js". A target of only slashes becomes empty, because std::min turns npos into the
    // whole length, and it then maps to index.html.
    std::string_view path = target.substr(0, target.find('?'));
    path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
    if (path.empty()) path = "index.html";

    if (auto bytes = Assets::get(path)) {
        const bool hashed = path.starts_with("assets/");
        return asset_response(mime_type_for_path(path), hashed ? immutable_cache : no_cache, *bytes);
    }
    // Unknown api/ paths get a 404 rather than the page.
    if (path.starts_with("api/")) return http::text_response(http::Status::not_found, "API route not found");
    if (auto page = Assets::get("index.html")) return asset_response("text/html; charset=utf-8", no_cache, *page);
    return http::text_response(http::Status::internal_server_error, "Embedded frontend index.html missing");
}

}  // namespace glimmerdeck
