// Magic numbers of the picture formats the scanner admits.

#include "pictures/sniff.hpp"

#include <cstring>
#include <string_view>

namespace glimmerdeck::pictures {

namespace {

bool starts_with(std::span<const std::uint8_t> head, std::size_t at, std::string_view magic) {
    // Heads shorter than at plus the magic length never match, so memcmp never reads past the
    // span.
    return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

}  // namespace

PictureFormat sniff_format(std::span<const std::uint8_t> head) {
    using namespace std::string_view_literals;
    if (starts_with(head, 0, "\xFF\xD8\xFF"sv)) return PictureFormat::jpeg;
    if (starts_with(head, 0, "\x89PNG\r\n\x1A\n"sv)) return PictureFormat::png;
    if (starts_with(head, 0, "GIF87a"sv) || starts_with(head, 0, "GIF89a"sv)) return PictureFormat::gif;
    // RIFF is only a container, so its format tag at offset 8 decides.
    if (starts_with(head, 0, "RIFF"sv) && starts_with(head, 8, "WEBP"sv)) return PictureFormat::webp;
    // Two letters alone match too easily, so at least 26 bytes of head are also required.
    if (starts_with(head, 0, "BM"sv) && head.size() >= 26) return PictureFormat::bmp;
    // The brand is read at offset 4, after the leading box size.
    if (starts_with(head, 4, "ftypavif"sv) || starts_with(head, 4, "ftypavis"sv)) return PictureFormat::avif;
    return PictureFormat::unknown;
}

}  // namespace glimmerdeck::pictures
