// The sorted extension-to-MIME table and its look-up.

#include "http/mime_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace glimmerdeck {

namespace {

// Common registered types by extension, sorted by extension for binary search.
constexpr std::array<std::pair<std::string_view, std::string_view>, 78> table{{
    {"7z", "application/x-7z-compressed"},
    {"aac", "audio/aac"},
    {"apng", "image/apng"},
    {"avi", "video/x-msvideo"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"bz2", "application/x-bzip2"},
    {"cjs", "text/javascript"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"eot", "application/vnd.ms-fontobject"},
    {"epub", "application/epub+zip"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"heic", "image/heic"},
    {"heif", "image/heif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"ics", "text/calendar"},
    {"jar", "application/java-archive"},
    {"jfif", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"jxl", "image/jxl"},
    {"m4a", "audio/mp4"},
    {"m4v", "video/x-m4v"},
    {"map", "application/json"},
    {"md", "text/markdown"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"mjs", "text/javascript"},
    {"mkv", "video/x-matroska"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"ogv", "video/ogg"},
    {"opus", "audio/opus"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"rar", "application/vnd.rar"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ts", "video/mp2t"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"weba", "audio/webm"},
    {"webm", "video/webm"},
    {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "text/xml"},
    {"zip", "application/zip"},
}};

// Pairs compare by extension first, and each extension appears once, so this checks the order that
// the binary search in mime_type_for_path relies on. A row added out of order fails the build.
static_assert(std::is_sorted(table.begin(), table.end()));

// Returned for any path without an extension, or with an extension the table lacks.
constexpr std::string_view octet_stream = "application/octet-stream";

// Text after the last '.' of the last component; a component whose only '.' leads has none.
std::string_view extension_of(std::string_view path) {
    // Only the last component is searched for a dot, so "a.b/readme" has no extension, while
    // "a/b.tar.gz" gives "gz".
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A dot at index 0 is a hidden-file name such as ".bashrc", which has no extension. A trailing
    // dot, as in "notes.", gives an empty extension, which also ends in octet_stream.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

}  // namespace

std::string_view mime_type_for_path(std::string_view path) {
    const std::string_view extension = extension_of(path);
    // No row is longer than 16 characters, so a longer extension cannot match and is turned away
    // before it is copied and folded.
    if (extension.empty() || extension.size() > 16) return octet_stream;
    std::string folded(extension);
    // Folding makes the look-up case-insensitive: "Photo.JPG" becomes "jpg" and maps to
    // image/jpeg. The cast to unsigned char keeps bytes above 127 valid input for tolower.
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // lower_bound gives the first row whose extension is not less than the key, which is where the
    // key sits if the table has it.
    auto found = std::lower_bound(table.begin(), table.end(), folded,
                                  [](const auto& row, const std::string& key) { return row.first < key; });
    // The equality test is needed because lower_bound only gives an insertion point. For example,
    // "jp" lands on the "jpe" row, which does not match, so the answer is octet_stream.
    return found != table.end() && found->first == folded ? found->second : octet_stream;
}

}  // namespace glimmerdeck
