#pragma once
// What the head of a JPEG file tells without decoding it: its size, the EXIF orientation and
// where the EXIF thumbnail lies. Reads only the bytes it is given and trusts none of them.

#include <cstdint>
#include <optional>
#include <span>

#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

struct JpegHead {
    int orientation = 1;                         // 1..8; 1 when absent or out of range
    std::optional<Size> stored_size;             // from the frame header, when it lies in the bytes given
    std::span<const std::uint8_t> thumbnail;     // the embedded JPEG thumbnail, empty when none lies wholly inside
};

// `bytes` is the start of a file (or all of it); anything that is not a JPEG gives the defaults.
JpegHead read_jpeg_head(std::span<const std::uint8_t> bytes);

}  // namespace glimmerdeck::pictures
