#pragma once
// A picture file made into a JPEG fitted inside a box, or the verdict that its original serves.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

enum class RenditionSource {
    scaled,          // decoded (shrunk on load where the format allows), resized, encoded
    exif_thumbnail,  // made from the thumbnail embedded in the EXIF block
    original,        // the file's own bytes serve: they fit, cannot be made smaller or cannot be decoded
};

// The value of the X-Rendition-Source header.
std::string_view source_name(RenditionSource source);

// A box no larger than this is a drawer tile: animations show their first frame and the EXIF
// thumbnail may serve.
inline constexpr std::uint32_t tile_box_limit = 512;

struct RenditionAsk {
    Size box;
    bool is_tile() const { return box.width <= tile_box_limit && box.height <= tile_box_limit; }
};

struct Rendition {
    RenditionSource source = RenditionSource::original;
    std::string jpeg;  // empty for the original
    Size size;         // of the JPEG; zero for the original
};

// From the first bytes of a file (a JPEG's head up to its frame header is enough): the tile made
// from the embedded thumbnail, when there is one at least as large as the tile. `scaled` with
// an empty JPEG means no.
Rendition rendition_from_thumbnail(std::span<const std::uint8_t> head, const RenditionAsk& ask);

// From the whole file. Never throws on any content.
Rendition make_rendition(std::span<const std::uint8_t> file, const RenditionAsk& ask);

}  // namespace glimmerdeck::pictures
