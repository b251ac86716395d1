#pragma once
// The process's open-files limit and how many connections fit under it.

#include <cstddef>
#include <cstdint>

namespace glimmerdeck {

// Raises the soft open-files limit to the hard one (desktops often start programs with 1,024)
// and gives the soft limit now in force.
std::uint64_t raise_open_files_limit();

// Connections that fit under `open_files` descriptors: each may hold its socket and an open
// file, and some descriptors stay for the listener, logs and folder listings.
std::size_t connection_cap(std::uint64_t open_files);

}  // namespace glimmerdeck
