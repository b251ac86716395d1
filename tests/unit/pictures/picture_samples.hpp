#pragma once
// Small pictures made in memory for the picture tests: patterns, and files in every format.

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/pixels.hpp"

namespace picture_samples {

using glimmerdeck::pictures::Pixels;
using glimmerdeck::pictures::Size;
using Bytes = std::vector<std::uint8_t>;

// A smooth pattern with a distinct colour in each quadrant, so turns and mirrors show.
Pixels quadrants(Size size);
// One colour everywhere.
Pixels solid(Size size, std::uint8_t r, std::uint8_t g, std::uint8_t b);

Bytes jpeg_of(const Pixels& pixels, int quality = 90);
Bytes png_of(const Pixels& pixels);
Bytes webp_of(const Pixels& pixels);
Bytes bmp_of(const Pixels& pixels);
// A GIF with `frames` frames of the pixels (grey levels of the green channel).
Bytes gif_of(const Pixels& pixels, int frames);

// `jpeg` with an EXIF block right after its start: the orientation, and `thumbnail` (a JPEG)
// when not empty.
Bytes with_exif(const Bytes& jpeg, int orientation, const Bytes& thumbnail = {});

// The pixels of a JPEG at full size; empty when it does not decode.
Pixels decoded_jpeg(const std::string& jpeg);

// The mean colour of a region given in fractions of the picture.
struct Colour {
    double r = 0, g = 0, b = 0;
};
Colour mean_colour(const Pixels& pixels, double x0, double y0, double x1, double y1);

}  // namespace picture_samples
