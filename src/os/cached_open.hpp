#pragma once
// Opening a file on an I/O thread without ever waiting for a disk.

#include <optional>
#include <string>

#include "os/unique_fd.hpp"

namespace glimmerdeck {

// Opens the absolute `path` for reading only when the kernel can resolve every component from its
// caches and no component is a symbolic link, so that `path` is already the file's canonical
// path. Nothing otherwise (not cached, a link, missing, refused, or a kernel without the means):
// the caller then takes the slow road on the blocking pool, which also gives the exact error.
std::optional<UniqueFd> open_cached_canonical(const std::string& path);

}  // namespace glimmerdeck
