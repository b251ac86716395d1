// Turning the PATH argument into a folder to scan and a file to start at.

#include "scan/show_target.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "os/os_error.hpp"
#include "scan/scanner.hpp"

namespace glimmerdeck {

std::variant<ShowTarget, std::string> show_target_for_path(const std::string& path) {
    struct stat status {};
    // An empty path is reported as ENOENT without calling stat.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return "Cannot open '" + path + "': " + os_error_text(path.empty() ? ENOENT : errno);
    if (S_ISDIR(status.st_mode)) return ShowTarget{path, true, std::nullopt};

    const std::filesystem::path file(path);
    const std::string name = file.filename().native();
    const auto extension = file_name_extension(name);
    // Only regular files whose extension classify_extension accepts get past this check.
    if (!S_ISREG(status.st_mode) || !extension || !classify_extension(*extension))
        return "'" + path + "' is not a folder, a picture or an MP4 video";
    const std::string folder = file.parent_path().native();
    // A bare file name has no parent folder, so "." is used. For example, "cat.JPG" gives folder
    // ".", start name "cat.JPG" and recursive false, since the extension check folds case.
    return ShowTarget{folder.empty() ? "." : folder, false, name};
}

}  // namespace glimmerdeck
