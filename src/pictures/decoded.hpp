#pragma once
// What every picture decoder takes and gives.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>

#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

using Bytes = std::span<const std::uint8_t>;

// Why a decoder gave no pixels; the caller then answers with the original bytes.
enum class Undecoded {
    not_needed,       // the wanted-size question said there is nothing to do
    unreadable,       // corrupt, unsupported or not this format
    truncated,        // the data ends early
    too_many_pixels,  // over the caps below
    animated,         // more than one frame where only one may be shown
};

struct DecodeAsk {
    // Given the picture's stored size: the smallest size, stored orientation, worth decoding
    // to; nothing when the picture should be left as it is.
    std::function<std::optional<Size>(Size stored)> wanted;
    std::uint64_t max_stored_pixels = 250'000'000;  // a picture this large is not touched at all
    std::uint64_t max_bitmap_pixels = 40'000'000;   // the largest bitmap a decoder may hold
    bool first_frame_of_animation = false;          // false: an animation is left as it is
};

// The pixels at the wanted size or larger (JPEG and WebP decode straight to about that size;
// the others at full size).
using Decoded = std::variant<Pixels, Undecoded>;

Decoded decode_jpeg(Bytes file, const DecodeAsk& ask);
Decoded decode_webp(Bytes file, const DecodeAsk& ask);
Decoded decode_png(Bytes file, const DecodeAsk& ask);
Decoded decode_gif(Bytes file, const DecodeAsk& ask);
Decoded decode_bmp(Bytes file, const DecodeAsk& ask);

// The shared size checks of the decoders that hold the whole picture.
std::optional<Undecoded> refuse_full_decode(Size stored, const DecodeAsk& ask);

}  // namespace glimmerdeck::pictures
