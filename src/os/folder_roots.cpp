// The --root folders: canonical on the way in, compared component by component.

#include "os/folder_roots.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "os/os_error.hpp"
#include "os/path_containment.hpp"

namespace glimmerdeck {

namespace fs = std::filesystem;

// Folders are kept as given; folder_roots_from supplies them canonical and without duplicates.
FolderRoots::FolderRoots(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

// An empty list means unconfined and admits every path; otherwise the path must lie within at
// least one root. Callers pass a path that has already been made canonical.
bool FolderRoots::admits(const fs::path& canonical) const {
    if (!confined()) return true;
    return std::any_of(folders_.begin(), folders_.end(),
                       [&](const fs::path& root) { return is_within(canonical, root); });
}

// Exact equality with one of the roots, so a folder below a root is not itself a root.
bool FolderRoots::is_root(const fs::path& canonical) const {
    return std::find(folders_.begin(), folders_.end(), canonical) != folders_.end();
}

// Texts are checked in order and the first problem's message is returned. Duplicates are found
// after canonicalising, so "/a" and "/a/../a" clash, and the message names both texts.
std::variant<FolderRoots, std::string> folder_roots_from(const std::vector<std::string>& texts) {
    std::vector<fs::path> folders;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        if (text.empty()) return std::string("--root: the folder name is empty");
        std::error_code error;
        const fs::path canonical = fs::canonical(text, error);
        if (error) return "--root: '" + text + "' cannot be used: " + os_error_text(error);
        if (!fs::is_directory(canonical, error)) return "--root: '" + text + "' is not a folder";
        for (std::size_t j = 0; j < folders.size(); ++j) {
            if (folders[j] == canonical)
                return "--root: '" + text + "' names the same folder as '" + texts[j] + "' (" + canonical.string() + ")";
        }
        folders.push_back(canonical);
    }
    return FolderRoots(std::move(folders));
}

namespace {

// Nothing when the path cannot be resolved or is not a folder.
std::optional<fs::path> canonical_folder(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    if (error || !fs::is_directory(canonical, error)) return std::nullopt;
    return canonical;
}

}  // namespace

// One root is picked: --dir if it resolves to a folder, else HOME, else the working folder. If
// none resolves, the list is empty, which admits everything.
FolderRoots default_folder_roots(const std::optional<std::string>& dir) {
    std::optional<fs::path> folder;
    if (dir && !dir->empty()) folder = canonical_folder(*dir);
    const char* home = std::getenv("HOME");
    // A HOME that does not start with '/' is skipped rather than resolved against the working
    // folder.
    if (!folder && home != nullptr && *home == '/') folder = canonical_folder(home);
    std::error_code error;
    if (!folder) {
        const fs::path working = fs::current_path(error);
        if (!error) folder = canonical_folder(working);
    }
    return FolderRoots(folder ? std::vector<fs::path>{*folder} : std::vector<fs::path>{});
}

// True only when the path resolves and lies outside every root; a path that cannot be resolved,
// such as a missing one, gives false.
bool leads_outside_roots(const FolderRoots& roots, const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return !error && !roots.admits(canonical);
}

}  // namespace glimmerdeck
