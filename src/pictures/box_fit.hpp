#pragma once
// Fitting a picture inside the box a page asked for, never enlarging it.

#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

// The largest size with the picture's aspect that fits inside `box`, at most the picture's own
// size; each side at least 1 pixel.
Size fit_inside(Size picture, Size box);

bool fits_inside(Size picture, Size box);

}  // namespace glimmerdeck::pictures
