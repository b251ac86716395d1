// The home folder rules and the shortcut folders offered beside a listing.

#include "browse/home_shortcuts.hpp"

#include <sys/stat.h>

#include <algorithm>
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
    // current_path fails, for example, when the working directory has been removed; "/" then
    // serves as the last fallback.
    fs::path working = fs::current_path(error);
    return error ? fs::path("/") : working;
}

// Entries after Home follow the array's order, and each is added only when stat succeeds on it.
// With HOME=/home/a and only Downloads present, the result is Home then Downloads. Paths are not
// canonicalised here.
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

// Lists every confined root first. It then adds each home shortcut whose canonical path the roots
// admit and that is not already listed, so a root equal to HOME keeps its own entry and the later
// Home shortcut is dropped.
std::vector<RootShortcut> shared_folder_shortcuts(const FolderRoots& roots) {
    std::vector<RootShortcut> shortcuts;
    std::vector<fs::path> listed;
    std::error_code home_error;
    const auto home = home_folder();
    const fs::path canonical_home = home ? fs::canonical(*home, home_error) : fs::path();
    for (const fs::path& root : roots.folders()) {
        // A failed canonicalisation of HOME leaves home_error set, so no root is then named Home.
        const bool is_home = home && !home_error && root == canonical_home;
        // "/" has no filename, so such a root is named by its whole path.
        const std::string name = is_home ? "Home" : root.has_filename() ? root.filename().string() : root.string();
        shortcuts.push_back({utf8_lossy(name), path_to_text(root)});
        listed.push_back(root);
    }
    for (RootShortcut& shortcut : home_shortcuts()) {
        std::error_code error;
        // Canonicalising resolves links, so a Pictures link that points into a root is checked and
        // listed under its target.
        const fs::path canonical = fs::canonical(fs::path(shortcut.path), error);
        if (error || !roots.admits(canonical)) continue;
        if (std::find(listed.begin(), listed.end(), canonical) != listed.end()) continue;
        listed.push_back(canonical);
        shortcuts.push_back({std::move(shortcut.name), path_to_text(canonical)});
    }
    return shortcuts;
}

}  // namespace glimmerdeck
