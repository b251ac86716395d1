// The recursive folder walk with openat and readdir, links neither followed nor kept.

#include "scan/directory_walker.hpp"

#include "os/directory_entry_type.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/os_error.hpp"
#include "os/path_text.hpp"

namespace glimmerdeck {

namespace {

// Folders deeper than this are closed once listed and their subfolders opened by relative
// path from the deepest folder still open, so that a very deep tree cannot exhaust the
// process's file descriptors.
constexpr std::size_t max_open_folders = 64;

constexpr int folder_open_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool is_hidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

std::string_view last_component(std::string_view path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return path;
    const auto name = path.substr(slash + 1);
    return name.empty() ? path : name;  // "/" has no last component
}

// Opens the folder `relative` below `base`, component by component, none of them a link.
int open_components(int base, std::string_view relative) {
    int fd = base;
    char name[NAME_MAX + 1];
    if (relative.starts_with('/')) {  // absolute: start at the file system's root
        fd = ::open("/", folder_open_flags);
        if (fd < 0) return -1;
    }
    while (!relative.empty()) {
        const auto slash = relative.find('/');
        const std::string_view component = relative.substr(0, slash);
        relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
        if (component.empty()) continue;
        int next = -1;
        int error = ENAMETOOLONG;
        if (component.size() <= NAME_MAX) {
            std::memcpy(name, component.data(), component.size());
            name[component.size()] = '\0';
            next = ::openat(fd, name, folder_open_flags);
            error = errno;
        }
        if (fd != base) ::close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
    }
    return fd == base ? ::openat(base, ".", folder_open_flags) : fd;
}

// Called at every folder entry: stops the walk when asked to, and slows it down for tests.
void pace(const ScanControl& control) {
    if (control.stopped()) throw ScanStopped{};
    if (control.entry_delay.count() > 0) std::this_thread::sleep_for(control.entry_delay);
}

class TreeWalk {
public:
    TreeWalk(const std::string& root, WalkVisitor& visitor, const ScanControl& control)
        : root_(root), visitor_(visitor), control_(control) {}
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    ~TreeWalk() {
        for (auto& level : levels_)
            if (level.dir != nullptr) ::closedir(level.dir);
    }

    // Walks the folder open as `fd`, named `name`, whose path relative to the root is
    // `folder` ("/" at its end), and everything below it.
    void walk_from(int fd, std::string_view name, std::string_view folder) {
        folder_.assign(folder);
        enter(fd, name, 0);
        while (!levels_.empty()) step();
    }

    // Lists the root alone, as a folder of its own, and hands back its subfolders' names.
    std::vector<std::string> list_root(DIR* dir) {
        folder_.clear();
        visitor_.folder_opened({});
        list(dir);
        visitor_.folder_done();
        std::vector<std::string> names;
        names.reserve(subfolders_.size());
        for (const Subfolder& sub : subfolders_) names.emplace_back(subfolder_names_, sub.offset, sub.length);
        return names;
    }

    void report_io_error(const std::string& path, int error) {
        visitor_.error("IO error for operation on " + path_to_text(path) + ": " + os_error_text(error));
    }

    // The absolute native path of a path relative to the root (a trailing "/" is dropped).
    std::string full_path(std::string_view relative) const {
        if (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
        std::string path = root_;
        if (relative.empty()) return path;
        if (path.back() != '/') path.push_back('/');
        return path.append(relative);
    }

private:
    struct Subfolder {
        std::size_t offset;  // in subfolder_names_, where each name ends with a NUL
        std::size_t length;
    };

    // One open folder of the current branch and the subfolders it still has to enter.
    struct Level {
        DIR* dir;                    // null once closed early
        std::size_t parent_length;   // folder_ length to restore when the level is done
        std::size_t own_length;      // folder_ length while inside this folder
        std::size_t first_subfolder;
        std::size_t next_subfolder;
        std::size_t end_subfolder;
        std::size_t names_length;    // subfolder_names_ length before this level's names
    };

    void step() {
        Level& level = levels_.back();
        if (level.next_subfolder == level.end_subfolder) {
            leave();
            return;
        }
        const Subfolder sub = subfolders_[level.next_subfolder++];
        const std::size_t parent_length = folder_.size();
        folder_.append(subfolder_names_, sub.offset, sub.length).push_back('/');
        const int fd = level.dir != nullptr
                           ? ::openat(::dirfd(level.dir), subfolder_names_.c_str() + sub.offset, folder_open_flags)
                           : open_from_deepest_open_folder();
        if (fd < 0) {
            const int error = errno;
            report_io_error(full_path(folder_), error);
            folder_.resize(parent_length);
            return;
        }
        enter(fd, std::string_view(subfolder_names_).substr(sub.offset, sub.length), parent_length);
    }

    // Opens the folder named by folder_ when its parent was closed early: one component at a
    // time, each refusing a link, since O_NOFOLLOW on a longer path guards its last component
    // only and a folder swapped for a link on the way would lead outside.
    int open_from_deepest_open_folder() const {
        const auto open = std::find_if(levels_.rbegin(), levels_.rend(), [](const Level& l) { return l.dir != nullptr; });
        if (open == levels_.rend()) return open_components(AT_FDCWD, full_path(folder_));
        return open_components(::dirfd(open->dir), std::string_view(folder_).substr(open->own_length));
    }

    void enter(int fd, std::string_view name, std::size_t parent_length) {
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            const int error = errno;
            ::close(fd);
            report_io_error(full_path(folder_), error);
            folder_.resize(parent_length);
            return;
        }
        const std::size_t first = subfolders_.size();
        levels_.push_back({dir, parent_length, folder_.size(), first, first, first, subfolder_names_.size()});
        visitor_.folder_opened(name);
        list(dir);
        Level& level = levels_.back();
        level.end_subfolder = subfolders_.size();
        if (level.next_subfolder == level.end_subfolder || levels_.size() > max_open_folders) {
            ::closedir(level.dir);
            level.dir = nullptr;
        }
    }

    void leave() {
        Level& level = levels_.back();
        if (level.dir != nullptr) ::closedir(level.dir);
        folder_.resize(level.parent_length);
        subfolders_.resize(level.first_subfolder);
        subfolder_names_.resize(level.names_length);
        levels_.pop_back();
        visitor_.folder_done();
    }

    void list(DIR* dir) {
        const int fd = ::dirfd(dir);
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            pace(control_);
            const std::string_view name(entry->d_name);
            if (is_hidden(name)) continue;
            const unsigned char type = entry_type(fd, *entry);
            if (type == DT_REG) {
                visitor_.file(folder_, name);
            } else if (type == DT_DIR) {
                subfolders_.push_back({subfolder_names_.size(), name.size()});
                subfolder_names_.append(name).push_back('\0');
            } else if (type == DT_UNKNOWN) {
                const int error = errno;
                report_io_error(full_path(std::string(folder_).append(name)), error);
            }
        }
        if (errno != 0) visitor_.error(os_error_text(errno));
    }

    const std::string& root_;
    WalkVisitor& visitor_;
    const ScanControl& control_;
    std::string folder_;
    std::string subfolder_names_;
    std::vector<Subfolder> subfolders_;
    std::vector<Level> levels_;
};

}  // namespace

void WalkRoot::CloseFolder::operator()(DIR* dir) const { ::closedir(dir); }

WalkRoot::WalkRoot(std::string root, DIR* listing, std::vector<std::string> subfolders, const ScanControl& control)
    : root_(std::move(root)), listing_(listing), subfolders_(std::move(subfolders)), control_(control) {}

void WalkRoot::walk_subfolder(std::size_t index, WalkVisitor& visitor) const {
    const std::string& name = subfolders_[index];
    TreeWalk walk(root_, visitor, control_);
    const int fd = ::openat(::dirfd(listing_.get()), name.c_str(), folder_open_flags);
    if (fd < 0) {
        const int error = errno;
        walk.report_io_error(walk.full_path(name), error);
        return;
    }
    walk.walk_from(fd, name, name + "/");
}

std::optional<WalkRoot> list_walk_root(const std::string& root, WalkVisitor& visitor, const ScanControl& control) {
    if (is_hidden(last_component(root))) return std::nullopt;
    TreeWalk walk(root, visitor, control);
    const int fd = ::open(root.c_str(), folder_open_flags);
    std::unique_ptr<DIR, FolderCloser> dir(fd < 0 ? nullptr : ::fdopendir(fd));
    if (dir == nullptr) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        walk.report_io_error(root, error);
        return std::nullopt;
    }
    auto subfolders = walk.list_root(dir.get());
    return WalkRoot(root, dir.release(), std::move(subfolders), control);
}

std::error_code list_folder(const std::string& root, WalkVisitor& visitor, const ScanControl& control) {
    const std::unique_ptr<DIR, FolderCloser> dir(::opendir(root.c_str()));
    if (dir == nullptr) return {errno, std::system_category()};
    const int fd = ::dirfd(dir.get());
    visitor.folder_opened({});
    while (const dirent* entry = ::readdir(dir.get())) {  // a failing listing ends quietly
        pace(control);
        const std::string_view name(entry->d_name);
        if (is_hidden(name)) continue;
        if (entry_type(fd, *entry) == DT_REG) visitor.file({}, name);
    }
    visitor.folder_done();
    return {};
}

}  // namespace glimmerdeck
