// A bounded walk over JPEG marker segments and the TIFF structure of an EXIF block.

#include "pictures/jpeg_head.hpp"

#include <cstring>

namespace glimmerdeck::pictures {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads integers inside a TIFF block in its own byte order; reads past the end give nothing.
class TiffReader {
public:
    explicit TiffReader(Bytes tiff) : tiff_(tiff) {}

    // Eight bytes hold the byte-order mark, the number 42 and the first IFD offset; the order is
    // set from "II" or "MM" before 42 is read in it.
    bool open() {
        if (tiff_.size() < 8) return false;
        if (tiff_[0] == 'I' && tiff_[1] == 'I') little_ = true;
        else if (tiff_[0] == 'M' && tiff_[1] == 'M') little_ = false;
        else return false;
        return u16(2) == std::optional<std::uint32_t>(42);
    }

    // Offsets are 64-bit, so at + 2 cannot wrap for any offset read from a 32-bit field.
    std::optional<std::uint32_t> u16(std::uint64_t at) const {
        if (at + 2 > tiff_.size()) return std::nullopt;
        const std::uint32_t a = tiff_[at], b = tiff_[at + 1];
        return little_ ? (a | b << 8) : (a << 8 | b);
    }

    std::optional<std::uint32_t> u32(std::uint64_t at) const {
        // The value is built from two 16-bit halves; little-endian puts the low half first, so
        // bytes 78 56 34 12 read as 0x12345678.
        const auto low = u16(little_ ? at : at + 2);
        const auto high = u16(little_ ? at + 2 : at);
        if (!low || !high) return std::nullopt;
        return *low | *high << 16;
    }

    Bytes bytes() const { return tiff_; }

private:
    Bytes tiff_;
    bool little_ = true;
};

constexpr std::uint32_t tag_orientation = 0x0112;
constexpr std::uint32_t tag_thumbnail_offset = 0x0201;
constexpr std::uint32_t tag_thumbnail_length = 0x0202;
// Caps the entries walked in one IFD, so a forged count cannot make the loop long.
constexpr std::uint32_t max_ifd_entries = 1024;

struct IfdValues {
    std::optional<std::uint32_t> orientation;
    std::optional<std::uint32_t> thumbnail_offset;
    std::optional<std::uint32_t> thumbnail_length;
    std::uint32_t next = 0;  // offset of the next IFD, 0 for none
};

// The tags we want from one IFD; their values all fit in the entry itself.
IfdValues read_ifd(const TiffReader& tiff, std::uint32_t offset) {
    IfdValues values;
    const auto count = tiff.u16(offset);
    // A missing count or one above the cap gives empty values with next 0, which ends the walk.
    if (!count || *count > max_ifd_entries) return values;
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Each entry is 12 bytes: tag, type, count, then a 4-byte value field at +8 that holds the
        // value itself when it fits.
        const std::uint64_t entry = std::uint64_t{offset} + 2 + std::uint64_t{i} * 12;
        const auto tag = tiff.u16(entry);
        const auto type = tiff.u16(entry + 2);
        // A cut-off entry stops the loop but keeps the tags found before it; next stays 0.
        if (!tag || !type) return values;
        // Type 3 is a 16-bit SHORT read from the first half of the value field; other types read
        // all four bytes; orientation is taken only as a SHORT.
        const bool is_short = *type == 3;
        const auto value = is_short ? tiff.u16(entry + 8) : tiff.u32(entry + 8);
        if (*tag == tag_orientation && is_short) values.orientation = value;
        else if (*tag == tag_thumbnail_offset) values.thumbnail_offset = value;
        else if (*tag == tag_thumbnail_length) values.thumbnail_length = value;
    }
    // The next IFD's offset follows the last entry; when it lies outside the block it reads as 0,
    // meaning none.
    values.next = tiff.u32(std::uint64_t{offset} + 2 + std::uint64_t{*count} * 12).value_or(0);
    return values;
}

void read_exif(Bytes tiff_bytes, JpegHead& head) {
    TiffReader tiff(tiff_bytes);
    if (!tiff.open()) return;
    const auto first = tiff.u32(4);
    if (!first) return;
    const IfdValues ifd0 = read_ifd(tiff, *first);
    if (ifd0.orientation && *ifd0.orientation >= 1 && *ifd0.orientation <= 8)
        head.orientation = static_cast<int>(*ifd0.orientation);
    // Only IFD0 and IFD1 are read; a next offset pointing back at IFD0 is refused rather than read
    // twice.
    if (ifd0.next == 0 || ifd0.next == *first) return;
    const IfdValues ifd1 = read_ifd(tiff, ifd0.next);
    if (!ifd1.thumbnail_offset || !ifd1.thumbnail_length || *ifd1.thumbnail_length == 0) return;
    // Offset and length are relative to the TIFF block; the sum is taken in 64 bits so it cannot
    // wrap, and a thumbnail reaching past the block is ignored.
    const std::uint64_t end = std::uint64_t{*ifd1.thumbnail_offset} + *ifd1.thumbnail_length;
    if (end > tiff_bytes.size()) return;
    head.thumbnail = tiff_bytes.subspan(*ifd1.thumbnail_offset, *ifd1.thumbnail_length);
}

bool is_frame_marker(std::uint8_t marker) {
    // The frame-header markers C0 to CF, less C4, C8 and CC, which share that range but carry no
    // frame header.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool is_exif_block(Bytes segment) {
    return segment.size() >= 6 && std::memcmp(segment.data(), "Exif\0\0", 6) == 0;
}

}  // namespace

JpegHead read_jpeg_head(Bytes bytes) {
    JpegHead head;
    // Anything without the FF D8 start marker gives the defaults.
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return head;
    bool exif_seen = false;
    std::size_t at = 2;
    // Each pass needs the marker and its two length bytes to lie inside the given bytes.
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return head;
        const std::uint8_t marker = bytes[at + 1];
        // A fill byte moves on by one, so the next FF is tried as a marker start.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return head;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker, so the segment ends
        // at at + 2 + length.
        const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length < 2) return head;
        const std::size_t body = at + 4;
        const std::size_t end = at + 2 + length;
        if (is_frame_marker(marker) && body + 5 <= bytes.size() && length >= 7) {
            // The frame body is precision (1 byte), height (2), width (2); Size takes width first,
            // so bytes 3-4 come before 1-2.
            head.stored_size = Size{std::uint32_t{bytes[body + 3]} << 8 | bytes[body + 4],
                                    std::uint32_t{bytes[body + 1]} << 8 | bytes[body + 2]};
            return head;  // the frame header comes after every APPn block that matters
        }
        // Only the first Exif block is read, and only when the whole segment lies in the given
        // bytes.
        if (marker == 0xE1 && !exif_seen && end <= bytes.size()) {
            const Bytes segment = bytes.subspan(body, length - 2);
            if (is_exif_block(segment)) {
                exif_seen = true;
                read_exif(segment.subspan(6), head);
            }
        }
        // A segment running past the given bytes moves at past their end, which ends the loop.
        at = end;
    }
    return head;
}

}  // namespace glimmerdeck::pictures
