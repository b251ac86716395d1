// Raising the open-files limit and sizing the connection cap under it.

#include "os/descriptor_limit.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace glimmerdeck {

namespace {

// Descriptors kept back from connections for the listener, logs and folder listings.
constexpr std::uint64_t reserved_descriptors = 64;
constexpr std::uint64_t largest_cap = 1u << 20;

}  // namespace

std::uint64_t raise_open_files_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    // The soft limit is raised only when it differs from the hard one; if setrlimit fails, the old
    // soft limit is reported.
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised{limit.rlim_max, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // An unlimited limit reports twice largest_cap, which connection_cap turns into largest_cap
    // minus 32.
    return limit.rlim_cur == RLIM_INFINITY ? largest_cap * 2 : static_cast<std::uint64_t>(limit.rlim_cur);
}

std::size_t connection_cap(std::uint64_t open_files) {
    // Above 128 descriptors, 64 are kept back; at or below that, half is. Examples: 1024 gives 960
    // usable and 480 connections; 100 gives 50 usable and 25 connections; 0 still yields 1.
    const std::uint64_t usable = open_files > 2 * reserved_descriptors ? open_files - reserved_descriptors : open_files / 2;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(usable / 2, 1, largest_cap));
}

}  // namespace glimmerdeck
