// Turning and mirroring decoded pixels into the orientation they are shown in.

#include "pictures/orientation.hpp"

#include <cstring>

namespace glimmerdeck::pictures {

Pixels apply_orientation(Pixels stored, int orientation) {
    // Orientation 1 and any out-of-range value give back the stored pixels as they are.
    if (orientation < 2 || orientation > 8) return stored;
    const Size in = stored.size;
    Pixels shown = Pixels::blank(shown_size(in, orientation));
    const std::uint32_t out_w = shown.size.width;
    const std::uint32_t out_h = shown.size.height;
    for (std::uint32_t y = 0; y < in.height; ++y) {
        const std::uint8_t* source = stored.row(y);
        for (std::uint32_t x = 0; x < in.width; ++x) {
            // Example for 6: a stored 4x2 picture is shown 2x4, and stored (0,0) lands at u =
            // 2-1-0 = 1, v = 0, the top right, a quarter turn clockwise.
            std::uint32_t u = x, v = y;  // where stored (x, y) lands when shown
            switch (orientation) {
                case 2: u = out_w - 1 - x; v = y; break;
                case 3: u = out_w - 1 - x; v = out_h - 1 - y; break;
                case 4: u = x; v = out_h - 1 - y; break;
                case 5: u = y; v = x; break;
                case 6: u = out_w - 1 - y; v = x; break;
                case 7: u = out_w - 1 - y; v = out_h - 1 - x; break;
                case 8: u = y; v = out_h - 1 - x; break;
                default: break;
            }
            // Each case maps the stored grid one to one onto the shown grid, so every shown pixel
            // is written exactly once.
            std::memcpy(shown.row(v) + std::size_t{u} * 3, source + std::size_t{x} * 3, 3);
        }
    }
    return shown;
}

}  // namespace glimmerdeck::pictures
