#pragma once
// The console lines that tell how to reach a server beyond loopback: links, folders, QR code.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glimmerdeck {

struct AccessBannerFacts {
    std::vector<std::string> links;               // one per network address, token included
    std::string local_link;                       // for a browser on this machine, token included
    std::vector<std::filesystem::path> folders;   // the shared folders
    std::filesystem::path token_file;
    std::optional<std::string> token_file_error;  // why the token file could not be written
};

// The lines below the banner: the links, a QR code of the first one (the local one when there is
// none), the shared folders and the token file.
std::string access_banner(const AccessBannerFacts& facts);

}  // namespace glimmerdeck
