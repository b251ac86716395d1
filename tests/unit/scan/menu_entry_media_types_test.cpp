// The menu entry offers Glimmerdeck for folders and exactly the media types a scan admits.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "http/mime_types.hpp"
#include "scan/scanner.hpp"

namespace glimmerdeck {
namespace {

std::set<std::string> menu_entry_mime_types() {
    // GLIMMERDECK_PACKAGING_DIR must be defined at build time. If the file is missing or has no
    // MimeType= line, the result is an empty set, which fails the comparison.
    std::ifstream entry(GLIMMERDECK_PACKAGING_DIR "/glimmerdeck.desktop");
    std::string line;
    const std::string key = "MimeType=";
    while (std::getline(entry, line)) {
        if (!line.starts_with(key)) continue;
        std::set<std::string> types;
        std::istringstream list(line.substr(key.size()));
        // Splits on ';'. The empty piece after a trailing ';' is dropped.
        for (std::string type; std::getline(list, type, ';');)
            if (!type.empty()) types.insert(type);
        return types;
    }
    return {};
}

TEST(MenuEntry, ListsFoldersAndEveryScannedMediaType) {
    std::set<std::string> expected{"inode/directory"};
    // Each scanned extension must map to a real media type and not to the octet-stream fallback.
    // The set merges extensions that share one type, and the menu entry must list exactly that set
    // plus folders.
    for (const std::string_view extension : media_extension_list()) {
        const std::string type(mime_type_for_path("file." + std::string(extension)));
        EXPECT_NE(type, "application/octet-stream") << extension << " has no media type";
        expected.insert(type);
    }
    EXPECT_EQ(menu_entry_mime_types(), expected);
}

}  // namespace
}  // namespace glimmerdeck
