#pragma once
// What the command line asks to show: a folder to scan, and the file to start the show at.

#include <optional>
#include <string>
#include <variant>

namespace glimmerdeck {

struct ShowTarget {
    std::string folder;                     // as the user typed it, or a media file's folder
    bool recursive = true;                  // a file shows its own folder only
    std::optional<std::string> start_name;  // native name of the file to start at, inside `folder`
};

// The target for the PATH argument: a folder, or a media file in its folder. A path that does
// not exist or is not media gives the message for the usage error instead.
std::variant<ShowTarget, std::string> show_target_for_path(const std::string& path);

}  // namespace glimmerdeck
