#pragma once
// The eight EXIF orientations: how a stored picture is turned to be shown upright.

#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

// 1 upright, 2 mirrored, 3 turned half, 4 flipped, 5 transposed, 6 turned a quarter clockwise to
// show, 7 transversed, 8 turned a quarter anticlockwise to show. Anything else counts as 1.
inline bool swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size as shown, from the size as stored.
inline Size shown_size(Size stored, int orientation) {
    return swaps_sides(orientation) ? Size{stored.height, stored.width} : stored;
}

// The pixels as they are to be shown.
Pixels apply_orientation(Pixels stored, int orientation);

}  // namespace glimmerdeck::pictures
