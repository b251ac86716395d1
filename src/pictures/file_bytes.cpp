// File bytes in uncleared, huge-page-backed memory; pread in a loop until the limit or the end.

#include "pictures/file_bytes.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/huge_pages.hpp"

namespace glimmerdeck::pictures {

namespace {
using Allocator = HugePageAllocator<std::uint8_t>;
}  // namespace

// A zero capacity allocates nothing and leaves data null. The destructor frees with the same
// capacity given here.
FileBytes::FileBytes(std::size_t capacity)
    : data_(capacity > 0 ? Allocator().allocate(capacity) : nullptr), capacity_(capacity) {}

FileBytes::~FileBytes() {
    if (data_ != nullptr) Allocator().deallocate(data_, capacity_);
}

// The moved-from object is left null and empty, so its destructor frees nothing.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

std::optional<FileBytes> read_head(int fd, std::size_t limit) {
    // The whole limit is allocated up front, even if the file turns out to be shorter.
    FileBytes bytes(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        // pread at offset `filled` reads from the start of the file whatever the descriptor's
        // current position, and leaves that position alone.
        const ssize_t got = ::pread(fd, bytes.data() + filled, limit - filled, static_cast<off_t>(filled));
        // Zero bytes means the end of the file; the bytes read so far are kept.
        if (got == 0) break;
        if (got < 0) {
            // A read cut short by a signal is simply retried.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.set_size(filled);
    return bytes;
}

}  // namespace glimmerdeck::pictures
