// JPEG encoding with libjpeg-turbo into memory, 4:2:0, optimised Huffman tables.

#include "pictures/jpeg_encode.hpp"

#include <cstddef>
#include <cstdio>  // jpeglib.h wants size_t and FILE declared first

#include <jpeglib.h>

#include <cstdlib>

#include "pictures/jpeg_error.hpp"

namespace glimmerdeck::pictures {

namespace {

// Shared between run and encode_jpeg and kept outside run, so that after a jump back the codec can
// still be destroyed and the buffer freed.
struct Compression {
    jpeg_compress_struct info{};
    JpegErrorTrap trap;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Set only after jpeg_finish_compress returns, so a jump from any earlier step leaves it
    // false.
    bool done = false;
};

void run(Compression& c, const Pixels& pixels, int quality) {
    if (setjmp(c.trap.jump) != 0) return;
    // The library allocates and grows the output itself, storing its address and length in buffer
    // and size.
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = pixels.size.width;
    c.info.image_height = pixels.size.height;
    c.info.input_components = 3;
    c.info.in_color_space = JCS_EXT_RGB;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    c.info.optimize_coding = TRUE;  // a few percent smaller for little time at these sizes
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        // libjpeg's row type is not const; writing only reads the rows.
        JSAMPROW row = const_cast<std::uint8_t*>(pixels.row(c.info.next_scanline));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    c.done = true;
}

}  // namespace

std::optional<std::string> encode_jpeg(const Pixels& pixels, int quality) {
    // An empty picture gives nothing without touching the library.
    if (pixels.size.area() == 0) return std::nullopt;
    Compression c;
    c.info.err = c.trap.install();
    jpeg_create_compress(&c.info);
    run(c, pixels, quality);
    jpeg_destroy_compress(&c.info);
    std::optional<std::string> encoded;
    if (c.done) encoded.emplace(reinterpret_cast<const char*>(c.buffer), c.size);
    // Freed whether or not encoding finished; encoded holds its own copy of the bytes.
    std::free(c.buffer);
    return encoded;
}

}  // namespace glimmerdeck::pictures
