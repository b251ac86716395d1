// WebP decoding with libwebp, scaled by the library straight to the wanted size.

#include <webp/decode.h>

#include "pictures/decoded.hpp"

namespace glimmerdeck::pictures {

Decoded decode_webp(Bytes file, const DecodeAsk& ask) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Undecoded::unreadable;
    if (WebPGetFeatures(file.data(), file.size(), &config.input) != VP8_STATUS_OK) return Undecoded::unreadable;
    // Animated files are refused before any size checks.
    if (config.input.has_animation) return Undecoded::animated;
    const Size stored{static_cast<std::uint32_t>(config.input.width), static_cast<std::uint32_t>(config.input.height)};
    // A zero area is reported as too_many_pixels as well.
    if (stored.area() == 0 || stored.area() > ask.max_stored_pixels) return Undecoded::too_many_pixels;
    const auto wanted = ask.wanted(stored);
    if (!wanted) return Undecoded::not_needed;
    // Library scaling is used only when the wanted size is smaller in both dimensions; otherwise
    // the file is decoded at its stored size and never enlarged. Stored 1000x800 with wanted
    // 500x900 decodes at 1000x800.
    const Size out = wanted->width < stored.width && wanted->height < stored.height ? *wanted : stored;
    if (out.area() > ask.max_bitmap_pixels) return Undecoded::too_many_pixels;

    Pixels pixels = Pixels::blank(out);
    if (out != stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(out.width);
        config.options.scaled_height = static_cast<int>(out.height);
    }
    config.output.colorspace = MODE_RGB;
    config.output.is_external_memory = 1;
    // libwebp writes straight into pixels.rgb, with a row stride of width * 3.
    config.output.u.RGBA.rgba = pixels.rgb.data();
    config.output.u.RGBA.stride = static_cast<int>(out.width * 3);
    config.output.u.RGBA.size = pixels.rgb.size();
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    // This runs whatever the status; with external memory the pixels buffer stays owned by pixels.
    WebPFreeDecBuffer(&config.output);
    // A truncated file is told apart from other failures.
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) return Undecoded::truncated;
    if (status != VP8_STATUS_OK) return Undecoded::unreadable;
    return pixels;
}

}  // namespace glimmerdeck::pictures
