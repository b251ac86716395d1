#pragma once
// Encoding pixels as a baseline JPEG.

#include <optional>
#include <string>

#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

inline constexpr int rendition_quality = 85;

// The JPEG bytes, or nothing when the encoder failed.
std::optional<std::string> encode_jpeg(const Pixels& pixels, int quality = rendition_quality);

}  // namespace glimmerdeck::pictures
