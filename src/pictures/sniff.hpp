#pragma once
// What kind of picture a file holds, told by its first bytes rather than by its name.

#include <cstdint>
#include <span>

namespace glimmerdeck::pictures {

enum class PictureFormat { unknown, jpeg, png, gif, webp, bmp, avif };

PictureFormat sniff_format(std::span<const std::uint8_t> head);

}  // namespace glimmerdeck::pictures
