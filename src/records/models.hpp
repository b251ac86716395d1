#pragma once
// Records of the HTTP API and of one scan session.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerdeck {

enum class MediaKind : std::uint8_t { image, video };

// The only textual form of a kind: "image" or "video".
std::string_view media_kind_text(MediaKind kind);

// One found media file, server side; never sent as such. A session keeps one per file for the
// life of the server, so it is kept small: the name is the end of the relative path, and the
// extension is one of the media table's own static texts.
struct ScannedItem {
    std::uint64_t id = 0;
    std::string path;           // native bytes of the absolute path; begins with the session's root
    std::string relative_path;  // text
    std::uint32_t name_start = 0;
    MediaKind kind = MediaKind::image;
    std::string_view extension;  // lower-case, without the dot

    std::string_view name() const { return std::string_view(relative_path).substr(name_start); }
};

struct ScanData {
    std::string scan_id;
    std::filesystem::path root_path;  // canonical
    std::vector<ScannedItem> items;   // items[i].id == i
};

struct MediaItem {
    std::uint64_t id = 0;
    std::string name;
    std::string relative_path;
    MediaKind kind = MediaKind::image;
    std::string extension;
};

struct ScanRequest {
    std::string path;
    bool recursive = false;
};

struct ScanResponse {
    std::string scan_id;
    std::string root_path;
    std::uint64_t total = 0;
    std::vector<MediaItem> items;
    std::vector<std::string> warnings;
};

struct RootShortcut {
    std::string name;
    std::string path;
};

struct DirectoryEntry {
    std::string name;
    std::string path;
};

struct BrowseResponse {
    std::string current;
    std::optional<std::string> parent;
    std::vector<RootShortcut> roots;
    std::vector<DirectoryEntry> subdirectories;
};

struct ApiError {
    std::string error;
    ApiError() = default;
    explicit ApiError(std::string_view message) : error(message) {}
};

// Compact JSON, keys in declared order, every key written.
std::string to_json(const ScanResponse& response);
std::string to_json(const BrowseResponse& response);
std::string to_json(const ApiError& error);

}  // namespace glimmerdeck
