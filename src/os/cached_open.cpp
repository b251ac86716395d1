// Opening a media file on an I/O thread only when the kernel needs no disk wait.

#include "os/cached_open.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace glimmerdeck {

std::optional<UniqueFd> open_cached_canonical(const std::string& path) {
    open_how how{};
    // O_NONBLOCK keeps a FIFO in the file's place from hanging the open.
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_CACHED | RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0) return std::nullopt;
    return UniqueFd(static_cast<int>(fd));
}

}  // namespace glimmerdeck
