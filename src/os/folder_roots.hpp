#pragma once
// The folders that browsing, scanning and media are confined to (--root).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimmerdeck {

class FolderRoots {
public:
    // No folder: the whole file system is open.
    FolderRoots() = default;
    // `folders` are canonical paths.
    explicit FolderRoots(std::vector<std::filesystem::path> folders);

    bool confined() const { return !folders_.empty(); }
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // Whether the canonical path is one of the folders or lies below one; always when not confined.
    bool admits(const std::filesystem::path& canonical) const;
    // Whether the canonical path is one of the folders themselves.
    bool is_root(const std::filesystem::path& canonical) const;

private:
    std::vector<std::filesystem::path> folders_;
};

// The message of the 403 answer for a path outside every root.
// Whether an existing `path` resolves outside the roots; one that does not resolve is left for
// the scan to report. Blocks on the file system.
bool leads_outside_roots(const FolderRoots& roots, const std::string& path);

inline constexpr std::string_view outside_roots_text =
    "Access outside the shared folders: this server only shows the folders given with --root";

// The roots for the --root texts: each must name an existing folder, none the same folder as
// another. The usage-error text otherwise.
std::variant<FolderRoots, std::string> folder_roots_from(const std::vector<std::string>& texts);

// The roots of a server reachable from the network when no --root was given: the --dir folder,
// else the home folder, else the working directory; not confined when none of them is a folder.
FolderRoots default_folder_roots(const std::optional<std::string>& dir);

}  // namespace glimmerdeck
