// Fitting a picture inside a box: aspect kept, rounded to the nearest pixel, never enlarged.

#include "pictures/box_fit.hpp"

#include <algorithm>

namespace glimmerdeck::pictures {

namespace {

// numerator / denominator rounded to nearest, at least 1.
std::uint32_t scaled_side(std::uint64_t side, std::uint64_t numerator, std::uint64_t denominator) {
    const std::uint64_t value = (side * numerator + denominator / 2) / denominator;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, value));
}

}  // namespace

bool fits_inside(Size picture, Size box) { return picture.width <= box.width && picture.height <= box.height; }

Size fit_inside(Size picture, Size box) {
    if (picture.width == 0 || picture.height == 0 || fits_inside(picture, box)) return picture;
    // Compare box.width / picture.width with box.height / picture.height without rounding.
    const bool width_limits = std::uint64_t{box.width} * picture.height <= std::uint64_t{box.height} * picture.width;
    if (width_limits)
        return Size{box.width, std::min(box.height, scaled_side(picture.height, box.width, picture.width))};
    return Size{std::min(box.width, scaled_side(picture.width, box.height, picture.height)), box.height};
}

}  // namespace glimmerdeck::pictures
