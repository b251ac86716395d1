// Which file extensions are pictures and which are videos.

#include <array>
#include <cstddef>

#include "scan/scanner.hpp"

namespace glimmerdeck {

namespace {

// Folds only the ASCII letters A–Z; every other byte, including bytes of multi-byte UTF-8, is kept
// as it is.
char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Gives the position in media_extensions of the first entry whose text equals the extension after
// ASCII folding, so "JPG" and "jpg" find the same entry.
std::optional<std::uint8_t> media_extension_index(std::string_view extension) {
    // An empty extension, or one longer than the longest entry, cannot match. Checking the length
    // first also keeps the copy below within the fixed buffer.
    if (extension.empty() || extension.size() > longest_media_extension) return std::nullopt;
    std::array<char, longest_media_extension> buffer{};
    for (std::size_t i = 0; i < extension.size(); ++i) buffer[i] = fold_ascii(extension[i]);
    const std::string_view folded_extension(buffer.data(), extension.size());
    for (std::size_t i = 0; i < media_extensions.size(); ++i)
        if (media_extensions[i].text == folded_extension) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

std::optional<MediaKind> classify_extension(std::string_view extension) {
    const auto index = media_extension_index(extension);
    return index ? std::optional(media_extensions[*index].kind) : std::nullopt;
}

std::string_view media_extension_text(std::string_view extension) {
    const auto index = media_extension_index(extension);
    return index ? media_extensions[*index].text : std::string_view{};
}

std::vector<std::string_view> media_extension_list() {
    std::vector<std::string_view> list;
    for (const auto& entry : media_extensions) list.push_back(entry.text);
    return list;
}

// Takes the text after the last dot. A name whose only dot is its first byte has no extension. A
// trailing dot gives an empty extension, which media_extension_index then rejects.
std::optional<std::string_view> file_name_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

}  // namespace glimmerdeck
