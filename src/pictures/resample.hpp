#pragma once
// Shrinking pixels to an exact size with a good filter.

#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

// `source` resized to `target`: a box average for the bulk of a large reduction, then a
// separable Lanczos-3 pass to the exact size. Meant for reductions; enlarging works but is soft.
Pixels resample(const Pixels& source, Size target);

// Averages each factor_x x factor_y block into one pixel; edges average what they have.
Pixels box_shrink(const Pixels& source, std::uint32_t factor_x, std::uint32_t factor_y);

}  // namespace glimmerdeck::pictures
