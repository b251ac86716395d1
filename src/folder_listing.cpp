#include "folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace glimmerdeck {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool is_real_folder(DIR* dir, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    // Some file systems leave the type out of the listing.
    struct stat metadata {};
    if (::fstatat(::dirfd(dir), entry.d_name, &metadata, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISDIR(metadata.st_mode);
}

}  // namespace

std::vector<std::string> list_subfolders(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return names;
    // A read error ends the listing; what was read so far is kept.
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        if (is_real_folder(dir.get(), *entry)) names.emplace_back(entry->d_name);
    }
    return names;
}

}  // namespace glimmerdeck
