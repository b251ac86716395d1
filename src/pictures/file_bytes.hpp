#pragma once
// Reading an open picture file into memory, with a limit.

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerdeck::pictures {

// Up to `limit` bytes from the start of the open file `fd` (fewer at its end); nothing on a
// read error.
std::optional<std::vector<std::uint8_t>> read_head(int fd, std::size_t limit);

}  // namespace glimmerdeck::pictures
