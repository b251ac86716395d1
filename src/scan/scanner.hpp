#pragma once
// Which files are media, the natural order of names, and the directory scanner.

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

namespace glimmerdeck {

// The kind of a file extension given without its dot, ASCII case folded; nothing when not media.
std::optional<MediaKind> classify_extension(std::string_view extension);

// The index in media_extensions of a media extension given without its dot, ASCII case folded.
std::optional<std::uint8_t> media_extension_index(std::string_view extension);

// The table's own lower-case text for a media extension (static storage), empty when not media.
std::string_view media_extension_text(std::string_view extension);

// Natural order of two UTF-8 texts (img2 before img10). A total order: equal only for identical texts.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b);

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
