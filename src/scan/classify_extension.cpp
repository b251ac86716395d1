// Which file extensions are pictures and which are videos.

#include <array>
#include <cstddef>

#include "scan/scanner.hpp"

namespace glimmerdeck {

namespace {

struct MediaExtension {
    std::string_view text;
    MediaKind kind;
};

constexpr std::array<MediaExtension, 8> media_extensions{{
    {"jpg", MediaKind::image},
    {"jpeg", MediaKind::image},
    {"png", MediaKind::image},
    {"webp", MediaKind::image},
    {"gif", MediaKind::image},
    {"avif", MediaKind::image},
    {"bmp", MediaKind::image},
    {"mp4", MediaKind::video},
}};

constexpr std::size_t longest_media_extension = 4;

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const MediaExtension* find_media_extension(std::string_view extension) {
    if (extension.empty() || extension.size() > longest_media_extension) return nullptr;
    std::array<char, longest_media_extension> buffer{};
    for (std::size_t i = 0; i < extension.size(); ++i) buffer[i] = fold_ascii(extension[i]);
    const std::string_view folded_extension(buffer.data(), extension.size());
    for (const auto& entry : media_extensions)
        if (entry.text == folded_extension) return &entry;
    return nullptr;
}

}  // namespace

std::optional<MediaKind> classify_extension(std::string_view extension) {
    const MediaExtension* found = find_media_extension(extension);
    return found ? std::optional(found->kind) : std::nullopt;
}

std::string_view media_extension_text(std::string_view extension) {
    const MediaExtension* found = find_media_extension(extension);
    return found ? found->text : std::string_view{};
}

std::vector<std::string_view> media_extension_list() {
    std::vector<std::string_view> list;
    for (const auto& entry : media_extensions) list.push_back(entry.text);
    return list;
}

std::optional<std::string_view> file_name_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

}  // namespace glimmerdeck
