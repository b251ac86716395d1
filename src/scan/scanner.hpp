#pragma once
// Which files are media, and the directory scanner.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "records/media_extensions.hpp"
#include "records/scan_session.hpp"
#include "scan/scan_control.hpp"
#include "records/natural_cmp.hpp"

namespace glimmerdeck {

// The kind of a file extension given without its dot, ASCII case folded; nothing when not media.
std::optional<MediaKind> classify_extension(std::string_view extension);

// The index in media_extensions of a media extension given without its dot, ASCII case folded.
std::optional<std::uint8_t> media_extension_index(std::string_view extension);

// The table's own lower-case text for a media extension (static storage), empty when not media.
std::string_view media_extension_text(std::string_view extension);

// Every media extension, lower case, pictures first.
std::vector<std::string_view> media_extension_list();

// The text after the last "." of a file name; nothing when there is no "." or the only one
// comes first.
std::optional<std::string_view> file_name_extension(std::string_view name);

// The finished session, its warnings inside.
struct ScanResult {
    ScanData data;
};

// The failure of a scan; `message` is what the user sees after "Failed to scan directory: ".
struct ScanError {
    std::string message;
};

// A scan that was told to stop before it finished.
struct ScanCancelled {};

using ScanOutcome = std::variant<ScanResult, ScanError, ScanCancelled>;

// Blocks until the folder (and with `recursive` every subfolder) is listed, filtered and sorted,
// or until `control` says stop.
ScanOutcome scan_directory(std::string_view root, bool recursive, std::string scan_id, const ScanControl& control = {});

}  // namespace glimmerdeck
