// Writers for the test pictures: libjpeg-turbo, libpng, libwebp, giflib, and BMP by hand.

#include "picture_samples.hpp"

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>

#include <cstring>
#include <stdexcept>

#include "pictures/decoded.hpp"
#include "pictures/jpeg_encode.hpp"

namespace picture_samples {

namespace {

// Quadrant colours: top-left red, top-right green, bottom-left blue, bottom-right white.
constexpr std::uint8_t quadrant_rgb[4][3] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {240, 240, 240}};

// Appends the low bytes of value, least significant first. Callers pass 2 or 4.
void put_le(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Appends the low bytes of value, most significant first, the order a JPEG segment length uses.
void put_be(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Pixels quadrants(Size size) {
    Pixels pixels = Pixels::blank(size);
    for (std::uint32_t y = 0; y < size.height; ++y)
        for (std::uint32_t x = 0; x < size.width; ++x) {
            // q selects the row of quadrant_rgb: 2 for the lower half plus 1 for the right half.
            // For 64×48, pixel (40, 10) gives 0 + 1 = 1, which is green. A middle row or column,
            // where y*2 equals the height, belongs to the lower or right half.
            const int q = (y * 2 >= size.height ? 2 : 0) + (x * 2 >= size.width ? 1 : 0);
            // row(y) points at row y's RGB bytes, so pixel x starts 3x bytes further on.
            std::memcpy(pixels.row(y) + x * 3, quadrant_rgb[q], 3);
        }
    return pixels;
}

Pixels solid(Size size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Pixels pixels = Pixels::blank(size);
    for (std::size_t i = 0; i < pixels.rgb.size(); i += 3) {
        pixels.rgb[i] = r;
        pixels.rgb[i + 1] = g;
        pixels.rgb[i + 2] = b;
    }
    return pixels;
}

Bytes jpeg_of(const Pixels& pixels, int quality) {
    auto encoded = glimmerdeck::pictures::encode_jpeg(pixels, quality);
    // Throws instead of returning empty bytes, so a failed sample stops the test that needs it.
    if (!encoded) throw std::runtime_error("encode failed");
    return Bytes(encoded->begin(), encoded->end());
}

Bytes png_of(const Pixels& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels.size.width;
    image.height = pixels.size.height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer this first call only reports the needed size. The second call writes into
    // a buffer of that size, and resize trims it to the bytes actually written. A row stride of 0
    // means rows are packed.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.rgb.data(), 0, nullptr))
        throw std::runtime_error("png size failed");
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.rgb.data(), 0, nullptr))
        throw std::runtime_error("png write failed");
    out.resize(size);
    return out;
}

Bytes webp_of(const Pixels& pixels) {
    std::uint8_t* output = nullptr;
    // Rows are packed RGB, so the stride is width × 3, and the quality is 90. The library's buffer
    // is copied and then released with WebPFree.
    const std::size_t size = WebPEncodeRGB(pixels.rgb.data(), static_cast<int>(pixels.size.width),
                                           static_cast<int>(pixels.size.height),
                                           static_cast<int>(pixels.size.width * 3), 90, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes bmp_of(const Pixels& pixels) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 3 gives 9 bytes, padded to 12.
    const std::uint32_t row = (pixels.size.width * 3 + 3) / 4 * 4;
    Bytes out{'B', 'M'};
    // The file size is 54 header bytes, 14 for the file header and 40 for the info header, plus
    // the padded rows. It is followed by a reserved zero and the pixel-data offset of 54.
    put_le(out, 54 + row * pixels.size.height, 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, pixels.size.width, 4);
    put_le(out, pixels.size.height, 4);
    // One plane at 24 bits per pixel. The six zero fields that follow leave the image
    // uncompressed, with no palette and no resolution.
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    for (int i = 0; i < 6; ++i) put_le(out, 0, 4);
    // A positive height means rows are stored bottom-up, so y counts down from height−1 to 0, and
    // each pixel is written as B, G, R.
    for (std::uint32_t y = pixels.size.height; y-- > 0;) {
        const std::uint8_t* p = pixels.row(y);
        for (std::uint32_t x = 0; x < pixels.size.width; ++x, p += 3) out.insert(out.end(), {p[2], p[1], p[0]});
        // Appends zero bytes as the row's padding.
        out.resize(out.size() + (row - pixels.size.width * 3));
    }
    return out;
}

Bytes gif_of(const Pixels& pixels, int frames) {
    struct Sink {
        // Appends each chunk giflib hands over to the Bytes given to EGifOpen as user data, and
        // reports all of it as written.
        static int write(GifFileType* gif, const GifByteType* data, int length) {
            auto* out = static_cast<Bytes*>(gif->UserData);
            out->insert(out->end(), data, data + length);
            return length;
        }
    };
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Sink::write, &error);
    GifColorType colours[256];
    // A grey palette in which index i is (i, i, i), so each pixel's green value, used below as its
    // index, shows as that grey.
    for (int i = 0; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const int w = static_cast<int>(pixels.size.width), h = static_cast<int>(pixels.size.height);
    EGifSetGifVersion(gif, true);
    // A w×h screen with 8 bits of colour resolution and background index 0, using the grey map as
    // its global palette.
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    // Each frame repeats the same full-size, non-interlaced image with no local palette, so frames
    // sets only the frame count.
    for (int f = 0; f < frames; ++f) {
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) line[x] = pixels.row(static_cast<std::uint32_t>(y))[x * 3 + 1];
            EGifPutLine(gif, line.data(), w);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Builds an APP1 EXIF segment around a little-endian TIFF block and places it directly after the
// SOI of jpeg.
Bytes with_exif(const Bytes& jpeg, int orientation, const Bytes& thumbnail) {
    // TIFF, little endian: IFD0 with Orientation, IFD1 with the thumbnail's offset and length.
    Bytes tiff{'I', 'I'};
    put_le(tiff, 42, 2);
    // IFD0 starts at offset 8, right after the 8-byte TIFF header.
    put_le(tiff, 8, 4);
    // IFD1 starts at 8 + 2-byte count + one 12-byte entry + 4-byte next pointer = 26. The
    // thumbnail bytes start at 26 + 2 + 2×12 + 4 = 56.
    const std::uint32_t ifd1_at = 8 + 2 + 12 + 4;
    const std::uint32_t thumb_at = ifd1_at + 2 + 2 * 12 + 4;
    put_le(tiff, 1, 2);
    put_le(tiff, 0x0112, 2);
    // Type 3 (SHORT) with a count of 1, so the orientation sits in the low bytes of the 4-byte
    // value field.
    put_le(tiff, 3, 2);
    put_le(tiff, 1, 4);
    put_le(tiff, static_cast<std::uint32_t>(orientation), 4);
    // The next-IFD pointer, where 0 ends the chain when there is no thumbnail.
    put_le(tiff, thumbnail.empty() ? 0 : ifd1_at, 4);
    if (!thumbnail.empty()) {
        put_le(tiff, 2, 2);
        // 0x0201 and 0x0202 are the EXIF thumbnail offset and length tags, both of type 4 (LONG).
        put_le(tiff, 0x0201, 2);
        put_le(tiff, 4, 2);
        put_le(tiff, 1, 4);
        put_le(tiff, thumb_at, 4);
        put_le(tiff, 0x0202, 2);
        put_le(tiff, 4, 2);
        put_le(tiff, 1, 4);
        put_le(tiff, static_cast<std::uint32_t>(thumbnail.size()), 4);
        // A next-IFD pointer of 0 ends the chain after IFD1.
        put_le(tiff, 0, 4);
        tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
    }
    // Keeps the JPEG's own two SOI bytes, then adds the APP1 marker FF E1.
    Bytes out{jpeg[0], jpeg[1], 0xFF, 0xE1};
    // The big-endian length counts itself (2), "Exif\0\0" (6) and the TIFF block, but not the
    // marker: with orientation only, 2 + 6 + 26 = 34. The TIFF block must stay within 65527 bytes
    // to fit the 2-byte field.
    put_be(out, static_cast<std::uint32_t>(2 + 6 + tiff.size()), 2);
    out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    // Skips the original SOI, which is already at the front.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Pixels decoded_jpeg(const std::string& jpeg) {
    glimmerdeck::pictures::DecodeAsk ask;
    // Asks for the stored size, so the decoded pixels come back unscaled.
    ask.wanted = [](Size stored) { return std::optional<Size>(stored); };
    auto decoded = glimmerdeck::pictures::decode_jpeg(
        {reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, ask);
    // Any result other than Pixels yields empty pixels.
    if (auto* pixels = std::get_if<Pixels>(&decoded)) return std::move(*pixels);
    return Pixels{};
}

Colour mean_colour(const Pixels& pixels, double x0, double y0, double x1, double y1) {
    // Fractions from 0 to 1 of the width and height select the region. For example (0, 0, 0.5,
    // 0.5) on 64×48 averages x 0..31 and y 0..23, the top-left quadrant.
    const auto ax = static_cast<std::uint32_t>(x0 * pixels.size.width), bx = static_cast<std::uint32_t>(x1 * pixels.size.width);
    const auto ay = static_cast<std::uint32_t>(y0 * pixels.size.height), by = static_cast<std::uint32_t>(y1 * pixels.size.height);
    Colour sum;
    double count = 0;
    for (std::uint32_t y = ay; y < by; ++y)
        for (std::uint32_t x = ax; x < bx; ++x) {
            const std::uint8_t* p = pixels.row(y) + x * 3;
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
            ++count;
        }
    // An empty region returns the default-constructed Colour; otherwise each channel's sum becomes
    // its mean.
    if (count > 0) sum = Colour{sum.r / count, sum.g / count, sum.b / count};
    return sum;
}

}  // namespace picture_samples
