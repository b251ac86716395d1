/*
 * Plain data records for the HTTP API: a scan request, its answer with numbered media items and
 * warnings, a folder-browser answer with root shortcuts and subfolders, and an error message.
 * Three to_json overloads turn the three answer records into compact JSON text, and no record
 * holds behaviour of its own.
 */
#pragma once
// Records of the HTTP API and of one scan session.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/media_extensions.hpp"
#include "records/scan_session.hpp"

namespace glimmerdeck {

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
    // Explicit, so a bare string or string view never turns into an ApiError by implicit
    // conversion where a message was meant.
    explicit ApiError(std::string_view message) : error(message) {}
};

// Compact JSON, keys in declared order, every key written.
std::string to_json(const ScanResponse& response);
std::string to_json(const BrowseResponse& response);
std::string to_json(const ApiError& error);

}  // namespace glimmerdeck
