#pragma once
// The user's home folder: where browsing starts and the shortcuts offered beside the listing.

#include <filesystem>
#include <optional>
#include <vector>

#include "records/models.hpp"

namespace glimmerdeck {

// HOME when it is set, not empty and valid UTF-8; read anew on every call.
std::optional<std::filesystem::path> home_folder();

// HOME/Pictures when it exists, else HOME; without HOME the working directory, else "/".
std::filesystem::path default_browse_folder();

// Home, then Pictures, Downloads and Desktop under it when they exist.
std::vector<RootShortcut> home_shortcuts();

}  // namespace glimmerdeck
