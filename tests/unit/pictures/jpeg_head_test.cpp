// Reading size, orientation and thumbnail from a JPEG head, and surviving broken ones.

#include <gtest/gtest.h>

#include "picture_samples.hpp"
#include "pictures/jpeg_head.hpp"

namespace glimmerdeck::pictures {
namespace {

using picture_samples::Bytes;

TEST(JpegHead, ReadsSizeOrientationAndThumbnail) {
    const Bytes thumbnail = picture_samples::jpeg_of(picture_samples::quadrants({40, 30}));
    // Builds a 64×48 JPEG whose EXIF block holds orientation 6 and a 40×30 JPEG thumbnail.
    const Bytes file = picture_samples::with_exif(picture_samples::jpeg_of(picture_samples::quadrants({64, 48})), 6,
                                                  thumbnail);
    const JpegHead head = read_jpeg_head(file);
    EXPECT_EQ(head.orientation, 6);
    ASSERT_TRUE(head.stored_size);
    EXPECT_EQ(*head.stored_size, (Size{64, 48}));
    // The thumbnail must come back byte for byte exactly as it was embedded.
    EXPECT_EQ(Bytes(head.thumbnail.begin(), head.thumbnail.end()), thumbnail);
}

TEST(JpegHead, PlainJpegHasDefaults) {
    const JpegHead head = read_jpeg_head(picture_samples::jpeg_of(picture_samples::quadrants({20, 10})));
    // Without EXIF, orientation defaults to 1 and there is no thumbnail, but the size is still
    // read from the frame header.
    EXPECT_EQ(head.orientation, 1);
    EXPECT_EQ(head.stored_size, (Size{20, 10}));
    EXPECT_TRUE(head.thumbnail.empty());
}

TEST(JpegHead, HeadCutBeforeTheFrameHeaderGivesNoSize) {
    const Bytes file = picture_samples::with_exif(picture_samples::jpeg_of(picture_samples::quadrants({64, 48})), 3);
    // The first 40 bytes cover the SOI and the 36-byte EXIF segment, which is 4 bytes of marker
    // and length plus 6 of "Exif\0\0" plus 26 of TIFF. They end before the frame header, so no
    // size can be read.
    const JpegHead head = read_jpeg_head(std::span(file).first(40));
    EXPECT_FALSE(head.stored_size);
}

// Each case damages one field of an EXIF block; the reader must stay inside and fall back.
struct Damage {
    // name also becomes the suffix of the generated test name.
    const char* name;
    std::size_t offset;  // from the start of the TIFF header
    std::vector<std::uint8_t> bytes;
    // orientation and thumbnail are what the reader must still report after the damage.
    int orientation;
    bool thumbnail;
};

class DamagedExif : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedExif, FallsBackWithoutReadingOutside) {
    const Bytes thumbnail = picture_samples::jpeg_of(picture_samples::quadrants({16, 16}));
    Bytes file = picture_samples::with_exif(picture_samples::jpeg_of(picture_samples::quadrants({32, 32})), 8,
                                            thumbnail);
    // Measuring from here makes damage.offset match with_exif's own layout: IFD0 at 8, its single
    // entry at 10, the IFD1 pointer at 22 and IFD1 at 26.
    const std::size_t tiff = 2 + 4 + 6;  // SOI, marker and length, "Exif\0\0"
    const auto& damage = GetParam();
    // Every offset lies inside the EXIF block, so the real frame header stays intact and the size
    // must always read 32×32.
    std::copy(damage.bytes.begin(), damage.bytes.end(), file.begin() + tiff + damage.offset);
    const JpegHead head = read_jpeg_head(file);
    EXPECT_EQ(head.orientation, damage.orientation);
    EXPECT_EQ(!head.thumbnail.empty(), damage.thumbnail);
    EXPECT_EQ(head.stored_size, (Size{32, 32}));
}

// Offsets in with_exif's layout: 0 byte order, 2 the magic 42, 4 the IFD0 offset, 8 the entry
// count, 12 and 18 the Orientation type and value, 22 the IFD1 offset, 36 and 48 the thumbnail
// offset and length values. Breaking the header loses everything. Damaging the Orientation entry
// keeps the thumbnail, and damaging IFD1 keeps orientation 8. A length of 0xFFFFFFFF added to the
// offset 56 overflows 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedExif,
    ::testing::Values(Damage{"byte_order", 0, {'X', 'X'}, 1, false},
                      Damage{"magic", 2, {0, 0}, 1, false},
                      Damage{"ifd0_far_away", 4, {0xFF, 0xFF, 0xFF, 0x7F}, 1, false},
                      Damage{"entry_count_huge", 8, {0xFF, 0xFF}, 1, false},
                      Damage{"orientation_out_of_range", 18, {9, 0}, 1, true},
                      Damage{"orientation_as_long", 12, {4, 0}, 1, true},
                      Damage{"ifd1_points_at_ifd0", 22, {8, 0, 0, 0}, 8, false},
                      Damage{"thumbnail_offset_outside", 36, {0xF0, 0xFF, 0xFF, 0xFF}, 8, false},
                      Damage{"thumbnail_length_outside", 48, {0xF0, 0xFF, 0xFF, 0xFF}, 8, false},
                      Damage{"thumbnail_length_wraps", 48, {0xFF, 0xFF, 0xFF, 0xFF}, 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegHead, NotAJpegOrBrokenSegments) {
    // None of these inputs is a readable JPEG, so each must yield only the defaults, without
    // reading past its end.
    const std::vector<Bytes> inputs = {{},
                                       {0xFF, 0xD8},
                                       {0x89, 'P', 'N', 'G'},
                                       {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01},           // length below 2
                                       {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x'},  // longer than the data
                                       {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x08}};     // frame header too short
    for (const auto& input : inputs) {
        const JpegHead head = read_jpeg_head(input);
        EXPECT_EQ(head.orientation, 1);
        EXPECT_FALSE(head.stored_size);
        EXPECT_TRUE(head.thumbnail.empty());
    }
}

}  // namespace
}  // namespace glimmerdeck::pictures
