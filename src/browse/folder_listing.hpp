#pragma once
// The subfolders of one folder, as the directory listing reports them.

#include <filesystem>
#include <string>
#include <vector>

namespace glimmerdeck {

// Native names of the entries that are folders and not links, with no name beginning with '.',
// in listing order. The type comes from the listing itself; only an entry of unknown type costs
// an lstat. A folder that cannot be opened gives an empty list; an entry that cannot be read is
// left out.
std::vector<std::string> list_subfolders(const std::filesystem::path& folder);

}  // namespace glimmerdeck
