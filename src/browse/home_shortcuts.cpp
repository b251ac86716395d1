// The home folder rules and the shortcut folders offered beside a listing.

#include "browse/home_shortcuts.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "os/path_text.hpp"

namespace glimmerdeck {

namespace {

namespace fs = std::filesystem;

// Any kind of object counts, links followed.
bool metadata_readable(const fs::path& path) {
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0;
}

}  // namespace

std::optional<fs::path> home_folder() {
    const char* home = std::getenv("HOME");
    // An empty HOME would turn "HOME/Pictures" into a path relative to the working directory.
    if (home == nullptr || *home == '\0' || !is_valid_utf8(home)) return std::nullopt;
    return fs::path(home);
}

fs::path default_browse_folder() {
    if (const auto home = home_folder()) {
        fs::path pictures = *home / "Pictures";
        return metadata_readable(pictures) ? pictures : *home;
    }
    std::error_code error;
    fs::path working = fs::current_path(error);
    return error ? fs::path("/") : working;
}

std::vector<RootShortcut> home_shortcuts() {
    std::vector<RootShortcut> shortcuts;
    const auto home = home_folder();
    if (!home) return shortcuts;
    shortcuts.push_back({"Home", path_to_text(*home)});
    for (std::string_view name : std::array<std::string_view, 3>{"Pictures", "Downloads", "Desktop"}) {
        const fs::path folder = *home / name;
        if (metadata_readable(folder)) shortcuts.push_back({std::string(name), path_to_text(folder)});
    }
    return shortcuts;
}

}  // namespace glimmerdeck
