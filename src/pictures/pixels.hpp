#pragma once
// A decoded picture in memory: rows of 8-bit RGB, and the sizes pictures are measured in.

#include <cstdint>
#include <vector>

namespace glimmerdeck::pictures {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::uint64_t area() const { return std::uint64_t{width} * height; }
    friend bool operator==(const Size&, const Size&) = default;
};

struct Pixels {
    Size size;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom

    static Pixels blank(Size size) { return Pixels{size, std::vector<std::uint8_t>(size.area() * 3)}; }
    std::uint8_t* row(std::uint32_t y) { return rgb.data() + std::size_t{y} * size.width * 3; }
    const std::uint8_t* row(std::uint32_t y) const { return rgb.data() + std::size_t{y} * size.width * 3; }
};

}  // namespace glimmerdeck::pictures
