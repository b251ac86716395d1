#pragma once
// The type of a directory entry as the listing reports it, links not followed.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace glimmerdeck {

// DT_REG, DT_DIR, or DT_LNK for anything else (never collected, never entered). Only when the
// file system leaves the type out of the listing does it cost a status call; DT_UNKNOWN with
// errno set when even that fails.
inline unsigned char entry_type(int folder_fd, const dirent& entry) {
    if (entry.d_type == DT_REG || entry.d_type == DT_DIR) return entry.d_type;
    if (entry.d_type != DT_UNKNOWN) return DT_LNK;
    struct stat status {};
    if (::fstatat(folder_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    if (S_ISREG(status.st_mode)) return DT_REG;
    if (S_ISDIR(status.st_mode)) return DT_DIR;
    return DT_LNK;
}

}  // namespace glimmerdeck
