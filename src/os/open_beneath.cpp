// Opening files under a folder with openat2, which refuses links and escapes during the walk.

#include "os/open_beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace glimmerdeck {

namespace {

std::variant<UniqueFd, int> open_with(int directory, const char* path, std::uint64_t flags,
                                            std::uint64_t resolve) {
    open_how how{};
    how.flags = flags;
    how.resolve = resolve;
    // A rename elsewhere on the system during the walk makes the kernel ask for another try.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const long fd = ::syscall(SYS_openat2, directory, path, &how, sizeof how);
        if (fd >= 0) return UniqueFd(static_cast<int>(fd));
        if (errno != EAGAIN && errno != EINTR) return errno;
    }
    return EAGAIN;
}

}  // namespace

std::variant<UniqueFd, int> open_folder(const std::filesystem::path& root) {
    return open_with(AT_FDCWD, root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC,
                     RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
}

std::variant<UniqueFd, int> open_beneath(const UniqueFd& folder, const std::filesystem::path& relative) {
    // O_NONBLOCK keeps a FIFO in the file's place from hanging the open.
    return open_with(folder.get(), relative.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                     RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
}

}  // namespace glimmerdeck
