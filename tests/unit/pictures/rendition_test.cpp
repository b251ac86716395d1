// Renditions from whole files: formats told by content, orientation, never enlarged, the
// embedded thumbnail for tiles, and every broken input answered with the original.

#include <gtest/gtest.h>

#include "picture_samples.hpp"
#include "pictures/rendition.hpp"

namespace glimmerdeck::pictures {
namespace {

using picture_samples::Bytes;
namespace samples = picture_samples;

Rendition render(const Bytes& file, Size box) { return make_rendition(file, RenditionAsk{box}); }

TEST(Rendition, EveryDecodableFormatIsScaledToFit) {
    const Pixels picture = samples::grainy_quadrants({600, 400});
    const std::vector<std::pair<const char*, Bytes>> files = {{"jpeg", samples::jpeg_of(picture)},
                                                             {"png", samples::png_of(picture)},
                                                             {"webp", samples::webp_of(picture)},
                                                             {"bmp", samples::bmp_of(picture)},
                                                             {"gif", samples::gif_of(picture, 1)}};
    for (const auto& [name, file] : files) {
        const Rendition out = render(file, {150, 150});
        EXPECT_EQ(out.source, RenditionSource::scaled) << name;
        EXPECT_EQ(out.size, (Size{150, 100})) << name;
        const Pixels decoded = samples::decoded_jpeg(out.jpeg);
        EXPECT_EQ(decoded.size, (Size{150, 100})) << name;
        EXPECT_LT(out.jpeg.size(), file.size()) << name;
    }
}

TEST(Rendition, TheBoxRefersToTheShownOrientation) {
    // Stored 600 x 400 landscape, shown portrait: red top-left turns to top-right under 6.
    const Bytes sideways = samples::with_exif(samples::jpeg_of(samples::quadrants({600, 400})), 6);
    const Rendition out = render(sideways, {1000, 300});
    EXPECT_EQ(out.size, (Size{200, 300}));
    const Pixels shown = samples::decoded_jpeg(out.jpeg);
    ASSERT_EQ(shown.size, (Size{200, 300}));
    EXPECT_GT(samples::mean_colour(shown, 0.6, 0.05, 0.95, 0.4).r, 180);  // red now top right
    EXPECT_GT(samples::mean_colour(shown, 0.05, 0.05, 0.4, 0.4).b, 180);  // blue now top left

    const Bytes other_way = samples::with_exif(samples::jpeg_of(samples::quadrants({600, 400})), 8);
    const Pixels shown8 = samples::decoded_jpeg(render(other_way, {1000, 300}).jpeg);
    EXPECT_GT(samples::mean_colour(shown8, 0.05, 0.6, 0.4, 0.95).r, 180);  // red now bottom left
}

TEST(Rendition, AFittingPictureIsAnsweredAsItIs) {
    const Bytes small = samples::jpeg_of(samples::quadrants({300, 200}));
    EXPECT_EQ(render(small, {300, 200}).source, RenditionSource::original);
    EXPECT_EQ(render(small, {1920, 1080}).source, RenditionSource::original);
    // Stored 300 x 200 but shown 200 x 300: it does not fit 300 x 200 once turned.
    const Bytes turned = samples::with_exif(small, 6);
    EXPECT_EQ(render(turned, {300, 200}).source, RenditionSource::scaled);
    EXPECT_EQ(render(turned, {200, 300}).source, RenditionSource::original);
}

TEST(Rendition, ANotSmallerRenditionGivesTheOriginal) {
    // A tiny, heavily compressed file: a quality-85 re-encode one pixel smaller is not smaller.
    const Bytes tiny = samples::jpeg_of(samples::solid({64, 64}, 10, 10, 10), 5);
    EXPECT_EQ(render(tiny, {63, 63}).source, RenditionSource::original);
}

TEST(Rendition, TilesUseALargeEnoughEmbeddedThumbnail) {
    // A 3:2 picture whose 160 x 120 thumbnail pads it to 4:3 with bars, as cameras do.
    Pixels thumb = samples::solid({160, 120}, 0, 0, 0);
    const Pixels inner = samples::solid({160, 106}, 30, 200, 30);
    for (std::uint32_t y = 0; y < 106; ++y) std::copy_n(inner.row(y), 160 * 3, thumb.row(y + 7));
    const Bytes file = samples::with_exif(samples::jpeg_of(samples::solid({1500, 1000}, 220, 30, 30)), 1,
                                          samples::jpeg_of(thumb));

    const Rendition tile = render(file, {128, 128});
    EXPECT_EQ(tile.source, RenditionSource::exif_thumbnail);
    EXPECT_EQ(tile.size, (Size{128, 85}));
    const Pixels shown = samples::decoded_jpeg(tile.jpeg);
    EXPECT_GT(samples::mean_colour(shown, 0, 0, 1, 0.1).g, 150);  // no black bar left at the top

    EXPECT_EQ(render(file, {256, 256}).source, RenditionSource::scaled);    // thumbnail too small
    EXPECT_EQ(render(file, {1280, 960}).source, RenditionSource::scaled);  // the stage never uses it
}

TEST(Rendition, TheThumbnailIsTurnedToo) {
    const Bytes file = samples::with_exif(samples::jpeg_of(samples::quadrants({1200, 800})), 6,
                                          samples::jpeg_of(samples::quadrants({300, 200})));
    const Rendition tile = render(file, {128, 128});
    ASSERT_EQ(tile.source, RenditionSource::exif_thumbnail);
    EXPECT_EQ(tile.size, (Size{85, 128}));
    const Pixels shown = samples::decoded_jpeg(tile.jpeg);
    EXPECT_GT(samples::mean_colour(shown, 0.6, 0.05, 0.95, 0.4).r, 180);
}

TEST(Rendition, AnimationsShowOnTheStageAsTheyAre) {
    const Bytes animated = samples::gif_of(samples::grainy_quadrants({600, 400}), 3);
    EXPECT_EQ(render(animated, {1280, 600}).source, RenditionSource::original);
    EXPECT_EQ(render(animated, {1280, 200}).source, RenditionSource::original);
}

// Grainy, so that the tile's JPEG is smaller than the GIF: a flat GIF stays the original.
TEST(Rendition, AnimationTilesShowTheFirstFrame) {
    const Bytes animated = samples::gif_of(samples::grainy_quadrants({600, 400}), 3);
    EXPECT_EQ(render(animated, {128, 128}).source, RenditionSource::scaled);
}

TEST(Rendition, ContentDecidesTheFormatNotTheName) {
    // The caller never passes a name: a PNG is a PNG whatever its extension.
    const Bytes png = samples::png_of(samples::quadrants({400, 400}));
    EXPECT_EQ(render(png, {100, 100}).source, RenditionSource::scaled);
}

TEST(Rendition, BrokenInputsGiveTheOriginal) {
    const Bytes jpeg = samples::jpeg_of(samples::quadrants({600, 400}));
    const Bytes png = samples::png_of(samples::quadrants({600, 400}));
    const Bytes webp = samples::webp_of(samples::quadrants({600, 400}));
    const Bytes gif = samples::gif_of(samples::quadrants({600, 400}), 1);
    const Bytes bmp = samples::bmp_of(samples::quadrants({600, 400}));
    auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + static_cast<long>(b.size() / 2)); };
    Bytes avif = {0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'};
    avif.resize(4000, 0x55);
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"jpeg signature only", {0xFF, 0xD8, 0xFF}},
        {"truncated jpeg", half(jpeg)},
        {"truncated png", half(png)},
        {"truncated webp", half(webp)},
        {"truncated gif", half(gif)},
        {"truncated bmp", half(bmp)},
        {"avif", avif},
        {"text", Bytes(5000, 'x')},
    };
    for (const auto& [name, input] : inputs) {
        const Rendition out = render(input, {100, 100});
        EXPECT_EQ(out.source, RenditionSource::original) << name;
        EXPECT_TRUE(out.jpeg.empty()) << name;
    }
}

TEST(Rendition, ABombIsLeftAlone) {
    // A valid header claiming 60000 x 60000 pixels: over the cap before any pixel is held.
    Bytes jpeg = samples::jpeg_of(samples::quadrants({16, 16}));
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
            break;
        }
    EXPECT_EQ(render(jpeg, {100, 100}).source, RenditionSource::original);
}

}  // namespace
}  // namespace glimmerdeck::pictures
