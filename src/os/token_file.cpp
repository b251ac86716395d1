// Writing and removing the token file, owner-only, never through a link.

#include "os/token_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/os_error.hpp"
#include "os/unique_fd.hpp"

namespace glimmerdeck {

namespace {

namespace fs = std::filesystem;

std::string file_name(unsigned port) { return "glimmerdeck-" + std::to_string(port) + ".token"; }

// The folder must be the user's own and closed to everyone else; a link in its place is refused.
std::optional<std::string> check_private_folder(const fs::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return folder.string() + ": " + os_error_text(errno);
    if (!S_ISDIR(status.st_mode)) return folder.string() + " is not a folder";
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return folder.string() + " is not private to this user";
    return std::nullopt;
}

// Makes the fallback folder; the runtime folder already exists and is checked the same way.
std::optional<std::string> make_private_folder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return folder.string() + ": " + os_error_text(errno);
    return check_private_folder(folder);
}

}  // namespace

fs::path token_file_path(unsigned port) {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir != nullptr && *runtime_dir == '/') return fs::path(runtime_dir) / file_name(port);
    return fs::path("/tmp") / ("glimmerdeck-" + std::to_string(::geteuid())) / file_name(port);
}

std::optional<std::string> write_token_file(const fs::path& path, std::string_view token) {
    if (const auto problem = make_private_folder(path.parent_path())) return problem;

    // A file left by a run that was killed outright is replaced, never written through.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return path.string() + ": " + os_error_text(errno);
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return path.string() + ": " + os_error_text(errno);
    const std::string line = std::string(token) + "\n";
    if (::write(file.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        const std::string error = path.string() + ": " + os_error_text(errno);
        ::unlink(path.c_str());
        return error;
    }
    return std::nullopt;
}

void remove_token_file(const fs::path& path) { ::unlink(path.c_str()); }

}  // namespace glimmerdeck
