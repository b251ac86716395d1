// Which file extensions are pictures and which are videos.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scan/scanner.hpp"

namespace glimmerdeck {
namespace {

// Maps the optional kind to a word, so that failures print readably.
std::string kind_name(std::optional<MediaKind> kind) {
    if (!kind) return "not media";
    return *kind == MediaKind::video ? "video" : "image";
}

TEST(ClassifyExtension, KnowsExactlyTheEightMediaExtensions) {
    const auto image = std::optional(MediaKind::image), video = std::optional(MediaKind::video);
    const std::optional<MediaKind> none;
    // Matching is exact and ignores only ASCII case. Padding, a leading dot, extra or missing
    // letters, and an embedded NUL all fail. Non-ASCII letters that resemble or case-map toward
    // ASCII letters also fail.
    const std::vector<std::pair<std::string, std::optional<MediaKind>>> cases = {
        {"jpg", image},  {"jpeg", image}, {"png", image},   {"webp", image},  {"gif", image},
        {"avif", image}, {"bmp", image},  {"mp4", video},   {"JPG", image},   {"Jpg", image},
        {"jPeG", image}, {"PNG", image},  {"MP4", video},   {"Mp4", video},   {"", none},
        {"jpg ", none},  {" jpg", none},  {".jpg", none},   {"jpgx", none},   {"pg", none},
        {"mpeg4", none}, {"webm", none},  {"jpe", none},    {"jfif", none},   {"tif", none},
        {"tiff", none},  {"heic", none},  {"svg", none},    {"ico", none},    {"mov", none},
        {"mkv", none},   {"m4v", none},   {"avi", none},    {"mp", none},     {"jpegs", none},
        {std::string("jpg\0", 4), none},
        // letters that only look like ASCII ones
        {"j\xD1\x80g", none},                    // Cyrillic er
        {"\xEF\xBD\x8A\xEF\xBD\x90\xEF\xBD\x87", none},  // full-width jpg
        {"G\xC4\xB0" "F", none},                  // capital I with dot above
    };
    for (const auto& [extension, expected] : cases)
        EXPECT_EQ(kind_name(classify_extension(extension)), kind_name(expected)) << "'" << extension << "'";
}

}  // namespace
}  // namespace glimmerdeck
