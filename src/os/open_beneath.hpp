#pragma once
// Opening a file by its path inside a folder so that the kernel itself keeps the walk inside
// the folder and follows no link on the way.

#include <filesystem>
#include <variant>

#include "os/unique_fd.hpp"

namespace glimmerdeck {

// The folder `root` (an absolute path without links), kept open to resolve paths under it.
// An errno value when it cannot be opened.
std::variant<UniqueFd, int> open_folder(const std::filesystem::path& root);

// Opens `relative` under the open folder for reading. Any link on the way, or a ".." that
// would climb out, fails with ELOOP or EXDEV; other failures give their errno value.
std::variant<UniqueFd, int> open_beneath(const UniqueFd& folder, const std::filesystem::path& relative);

}  // namespace glimmerdeck
