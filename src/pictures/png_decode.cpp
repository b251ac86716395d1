// PNG decoding with libpng's simplified reader; transparency laid over black.

#include <png.h>

#include <cstring>

#include "pictures/decoded.hpp"

namespace glimmerdeck::pictures {

namespace {

std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// An animation control chunk before the image data makes it an animated PNG.
bool is_animated(Bytes file) {
    // Skips the 8-byte signature; each chunk is length, type, data and a 4-byte CRC, hence 12 +
    // length to the next.
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        const std::uint64_t length = big_endian(&file[at]);
        const char* type = reinterpret_cast<const char*>(&file[at + 4]);
        // Only an acTL before the first IDAT counts; the walk stops at image data or when a chunk
        // header no longer fits.
        if (std::memcmp(type, "acTL", 4) == 0) return true;
        if (std::memcmp(type, "IDAT", 4) == 0) return false;
        at += 12 + length;
    }
    return false;
}

}  // namespace

std::optional<Undecoded> refuse_full_decode(Size stored, const DecodeAsk& ask) {
    // PNG is not shrunk on load, so the stored size must also pass the bitmap cap; a zero-sized
    // image is refused too.
    if (stored.area() == 0 || stored.area() > ask.max_stored_pixels || stored.area() > ask.max_bitmap_pixels)
        return Undecoded::too_many_pixels;
    return std::nullopt;
}

Decoded decode_png(Bytes file, const DecodeAsk& ask) {
    // Animated files are refused unless the ask accepts their first frame.
    if (!ask.first_frame_of_animation && is_animated(file)) return Undecoded::animated;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return Undecoded::unreadable;
    const Size stored{image.width, image.height};
    if (auto refusal = refuse_full_decode(stored, ask)) {
        // The read begun above is freed on each early return.
        png_image_free(&image);
        return *refusal;
    }
    if (!ask.wanted(stored)) {
        png_image_free(&image);
        return Undecoded::not_needed;
    }
    // Asking for RGB drops alpha; the black background passed below is what transparent pixels are
    // laid over.
    image.format = PNG_FORMAT_RGB;
    Pixels pixels = Pixels::blank(stored);
    const png_color black{0, 0, 0};
    // Row stride 0 lets the library work it out from width and format, giving packed rows that
    // match the Pixels layout.
    if (!png_image_finish_read(&image, &black, pixels.rgb.data(), 0, nullptr)) {
        // The failure text is searched for "end" to tell a cut-off file from other failures.
        const bool truncated = std::strstr(image.message, "end") != nullptr;
        png_image_free(&image);
        return truncated ? Undecoded::truncated : Undecoded::unreadable;
    }
    return pixels;
}

}  // namespace glimmerdeck::pictures
