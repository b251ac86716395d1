#pragma once
// The user's home folder: where browsing starts and the shortcuts offered beside the listing.

#include <filesystem>
#include <optional>
#include <vector>

#include "os/folder_roots.hpp"
#include "records/models.hpp"

namespace glimmerdeck {

// HOME when it is set, not empty and valid UTF-8; read anew on every call.
std::optional<std::filesystem::path> home_folder();

// HOME/Pictures when it exists, else HOME; without HOME the working directory, else "/".
std::filesystem::path default_browse_folder();

// Home, then Pictures, Downloads and Desktop under it when they exist.
std::vector<RootShortcut> home_shortcuts();

// For confined roots: each root ("Home" when it is the home folder, else its own name), then
// those of the home shortcuts that lie inside a root.
std::vector<RootShortcut> shared_folder_shortcuts(const FolderRoots& roots);

}  // namespace glimmerdeck
