// JPEG decoding with libjpeg-turbo, shrunk in the DCT (n/8) as far as the wanted size allows.

#include <cstddef>
#include <cstdio>  // jpeglib.h wants size_t and FILE declared first

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

#include "pictures/decoded.hpp"
#include "pictures/jpeg_error.hpp"

namespace glimmerdeck::pictures {

namespace {

// libjpeg's own memory (coefficient buffers of progressive files) is capped; past the cap it
// fails instead of growing.
constexpr long max_library_memory = 96L * 1024 * 1024;

struct Decompression {
    jpeg_decompress_struct info{};
    JpegErrorTrap trap;
    Decoded result = Undecoded::unreadable;
};

// The smallest n in n/8 that still gives at least `wanted` on both sides.
unsigned dct_eighths(Size stored, Size wanted) {
    for (unsigned n = 1; n < 8; ++n) {
        const std::uint64_t w = (std::uint64_t{stored.width} * n + 7) / 8;
        const std::uint64_t h = (std::uint64_t{stored.height} * n + 7) / 8;
        if (w >= wanted.width && h >= wanted.height) return n;
    }
    return 8;
}

// Every libjpeg call lives here, under the trap; nothing with a destructor is made after setjmp.
void run(Decompression& d, Bytes file, const DecodeAsk& ask) {
    if (setjmp(d.trap.jump) != 0) {
        d.result = d.trap.truncated ? Undecoded::truncated : Undecoded::unreadable;
        return;
    }
    jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d.info, TRUE);
    const Size stored{d.info.image_width, d.info.image_height};
    if (stored.area() == 0 || stored.area() > ask.max_stored_pixels) {
        d.result = Undecoded::too_many_pixels;
        return;
    }
    const auto wanted = ask.wanted(stored);
    if (!wanted) {
        d.result = Undecoded::not_needed;
        return;
    }
    d.info.scale_num = dct_eighths(stored, *wanted);
    d.info.scale_denom = 8;
    d.info.out_color_space = JCS_EXT_RGB;
    d.info.mem->max_memory_to_use = max_library_memory;
    jpeg_calc_output_dimensions(&d.info);
    const Size out{d.info.output_width, d.info.output_height};
    if (out.area() > ask.max_bitmap_pixels) {
        d.result = Undecoded::too_many_pixels;
        return;
    }
    jpeg_start_decompress(&d.info);
    d.result = Pixels::blank(out);
    Pixels& pixels = std::get<Pixels>(d.result);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels.row(d.info.output_scanline);
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    if (d.trap.truncated) {
        d.result = Undecoded::truncated;
        return;
    }
    jpeg_finish_decompress(&d.info);
}

}  // namespace

Decoded decode_jpeg(Bytes file, const DecodeAsk& ask) {
    Decompression d;
    d.info.err = d.trap.install();
    jpeg_create_decompress(&d.info);
    run(d, file, ask);
    jpeg_destroy_decompress(&d.info);
    return std::move(d.result);
}

}  // namespace glimmerdeck::pictures
