#pragma once
// The media kinds and the file extensions that make a file a picture or a video.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glimmerdeck {

enum class MediaKind : std::uint8_t { image, video };

// The only textual form of a kind: "image" or "video".
constexpr std::string_view media_kind_text(MediaKind kind) { return kind == MediaKind::video ? "video" : "image"; }

struct MediaExtension {
    std::string_view text;  // lower case, without the dot
    MediaKind kind;
};

// A stored item names its extension by its index here.
inline constexpr std::array<MediaExtension, 8> media_extensions{{
    {"jpg", MediaKind::image},
    {"jpeg", MediaKind::image},
    {"png", MediaKind::image},
    {"webp", MediaKind::image},
    {"gif", MediaKind::image},
    {"avif", MediaKind::image},
    {"bmp", MediaKind::image},
    {"mp4", MediaKind::video},
}};

inline constexpr std::size_t longest_media_extension = 4;

}  // namespace glimmerdeck
