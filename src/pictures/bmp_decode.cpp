// BMP decoding of the common uncompressed kinds: 1, 4 and 8 bits with a palette, 24 and 32 bits.

#include <cstring>

#include "pictures/decoded.hpp"

namespace glimmerdeck::pictures {

namespace {

// Reads four bytes at `at` as a little-endian number. Callers make sure the bytes exist, as
// read_header does by requiring 54 bytes before it reads any field.
std::uint32_t le32(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
// Reads two bytes, little-endian, widened to 32 bits.
std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8; }

constexpr std::uint32_t compression_none = 0;
constexpr std::uint32_t compression_bitfields = 3;

// The fields the decoder needs from the 14-byte file header and the info header that follows it.
struct BmpHeader {
    std::uint32_t pixel_offset = 0;
    std::uint32_t info_size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows stored top down
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t palette_size = 0;
};

std::optional<BmpHeader> read_header(Bytes file) {
    // 54 is the 14-byte file header plus the smallest info header of 40 bytes, so every fixed
    // field read below lies inside the file.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    BmpHeader h;
    h.pixel_offset = le32(file, 10);
    h.info_size = le32(file, 14);
    // The whole info header must be present, since the palette starts right after it at 14 +
    // info_size.
    if (h.info_size < 40 || 14 + std::uint64_t{h.info_size} > file.size()) return std::nullopt;
    h.width = static_cast<std::int32_t>(le32(file, 18));
    h.height = static_cast<std::int32_t>(le32(file, 22));
    h.bits = le16(file, 28);
    h.compression = le32(file, 30);
    h.palette_size = le32(file, 46);
    // Bitfield compression is accepted only at 24 and 32 bits, where the pixels are read as plain
    // blue, green, red bytes like uncompressed ones.
    const bool plain = h.compression == compression_none ||
                       (h.compression == compression_bitfields && (h.bits == 32 || h.bits == 24));
    const bool known_depth = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24 || h.bits == 32;
    // INT32_MIN is refused because negating it for a top-down picture would overflow.
    if (!plain || !known_depth || h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return std::nullopt;
    return h;
}

// The palette index of pixel x in a row of `bits`-wide indices.
std::uint32_t index_at(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
    // Eight-bit indices are whole bytes. Narrower ones are packed with the leftmost pixel in the
    // highest bits.
    if (bits == 8) return row[x];
    const std::uint32_t per_byte = 8 / bits;
    // Example with 4 bits: per_byte is 2, so pixel x = 3 is in byte 1 with shift (2 - 1 - 1) * 4 =
    // 0, which is the low nibble.
    const std::uint32_t shift = (per_byte - 1 - x % per_byte) * bits;
    return (row[x / per_byte] >> shift) & ((1u << bits) - 1);
}

}  // namespace

Decoded decode_bmp(Bytes file, const DecodeAsk& ask) {
    const auto header = read_header(file);
    if (!header) return Undecoded::unreadable;
    const bool top_down = header->height < 0;
    const Size stored{static_cast<std::uint32_t>(header->width),
                      static_cast<std::uint32_t>(top_down ? -header->height : header->height)};
    // The size caps come before the wanted-size question, so an oversized picture is refused
    // without asking.
    if (auto refusal = refuse_full_decode(stored, ask)) return *refusal;
    if (!ask.wanted(stored)) return Undecoded::not_needed;

    // Rows are padded to a multiple of 4 bytes. Width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
    // bytes: 9 of pixels and 3 of padding.
    const std::uint64_t row_bytes = (std::uint64_t{stored.width} * header->bits + 31) / 32 * 4;
    // All rows must lie inside the file before any is read, so the loop below needs no bounds
    // checks of its own.
    if (header->pixel_offset + row_bytes * stored.height > file.size()) return Undecoded::truncated;
    const std::size_t palette_at = 14 + header->info_size;
    // A palette size of 0 means the full 2^bits entries, e.g. 256 at 8 bits. Deeper pictures have
    // no palette.
    std::uint32_t palette_count = header->bits <= 8 ? (header->palette_size ? header->palette_size : 1u << header->bits) : 0;
    // Each palette entry takes 4 bytes: blue, green, red and one unused byte.
    if (palette_count > 256 || palette_at + std::uint64_t{palette_count} * 4 > file.size()) return Undecoded::unreadable;

    Pixels pixels = Pixels::blank(stored);
    for (std::uint32_t y = 0; y < stored.height; ++y) {
        // Bottom-up files store the last output row first, so output row 0 comes from stored row
        // height - 1.
        const std::uint32_t stored_row = top_down ? y : stored.height - 1 - y;
        const std::uint8_t* in = file.data() + header->pixel_offset + row_bytes * stored_row;
        std::uint8_t* out = pixels.row(y);
        for (std::uint32_t x = 0; x < stored.width; ++x, out += 3) {
            const std::uint8_t* bgr = nullptr;
            if (header->bits >= 24) {
                // At 32 bits the fourth byte of each pixel is skipped.
                bgr = in + std::size_t{x} * (header->bits / 8);
            } else {
                const std::uint32_t index = index_at(in, x, header->bits);
                // An index beyond the palette leaves that pixel as the blank bitmap had it.
                if (index >= palette_count) continue;
                bgr = file.data() + palette_at + std::size_t{index} * 4;
            }
            // The stored order is blue, green, red; the output order is red, green, blue.
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
    }
    return pixels;
}

}  // namespace glimmerdeck::pictures
