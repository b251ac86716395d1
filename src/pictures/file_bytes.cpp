// pread in a loop until the limit or the end of the file.

#include "pictures/file_bytes.hpp"

#include <unistd.h>

#include <cerrno>

namespace glimmerdeck::pictures {

std::optional<std::vector<std::uint8_t>> read_head(int fd, std::size_t limit) {
    std::vector<std::uint8_t> bytes(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t got = ::pread(fd, bytes.data() + filled, limit - filled, static_cast<off_t>(filled));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace glimmerdeck::pictures
