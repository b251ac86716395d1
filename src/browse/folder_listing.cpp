// Reading the subfolders of one folder from its directory listing.

#include "browse/folder_listing.hpp"

#include <dirent.h>

#include <memory>

#include "os/directory_entry_type.hpp"

namespace glimmerdeck {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::vector<std::string> list_subfolders(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return names;
    // A read error ends the listing; what was read so far is kept.
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        if (entry_type(::dirfd(dir.get()), *entry) == DT_DIR) names.emplace_back(entry->d_name);
    }
    return names;
}

}  // namespace glimmerdeck
