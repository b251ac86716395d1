#pragma once
// The web app's files, compiled into the executable, and the fallback handler that serves them.

#include <optional>
#include <span>
#include <string_view>

#include "http/message.hpp"

namespace glimmerdeck {

struct AssetEntry {
    std::string_view path;   // relative, '/' separated, no leading '/'
    std::string_view bytes;
};

class Assets {
public:
    // Every stored file, sorted by path in byte order (generated at build time).
    static std::span<const AssetEntry> entries();
    // The bytes stored under `path` after every '\' is read as '/'; exact, case-sensitive.
    static std::optional<std::string_view> get(std::string_view path);
};

// The route table's fallback: a stored file, a 404 for unknown API paths, else the page.
http::Response static_handler(std::string_view target);

}  // namespace glimmerdeck
