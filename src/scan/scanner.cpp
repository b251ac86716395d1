// Scans a folder into a session: canonical root, walk, natural order, records.

#include "scan/scanner.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "scan/directory_walker.hpp"
#include "scan/found_files.hpp"
#include "os/os_error.hpp"
#include "os/side_by_side.hpp"

namespace glimmerdeck {

namespace {

// Puts the found files into the session in their final order.
void fill_session(ScanData& data, const FoundTree& found, const ScanControl& control) {
    data.reserve(found.file_count(), found.text_bytes());
    found.emit_in_order(
        [&data](const FoundPath& path) {
            using Parts = ScanData::PathParts;
            data.add({path.folder_text, path.name_text},
                     path.native_differs ? std::optional(Parts{path.folder_native, path.name_native}) : std::nullopt,
                     path.extension);
        },
        control);
    data.shrink_to_fit();
}

// Walks the whole tree. The root's subfolders are shared out between two threads, one at a
// time, and each is sorted by the thread that walked it while its names are still in the
// cache. Taken in the root's listing order they hold the same files and warnings in the same
// order as one walk.
void walk_tree(const std::string& root, FoundTree& found, const ScanControl& control) {
    const auto walk_root = list_walk_root(root, found.root, control);
    if (!walk_root) return;
    const auto& subfolders = walk_root->subfolders();
    const bool two_threads = subfolders.size() >= 2;
    for (int i = two_threads ? 2 : 1; i > 0; --i) found.walkers.emplace_back(control);
    std::atomic<std::size_t> next{0};
    const auto walk_subfolders = [&](FoundFiles& walker) {
        for (std::size_t i; (i = next++) < subfolders.size();) {
            walker.start_part(i);
            walk_root->walk_subfolder(i, walker);
            walker.sort_part(control);
        }
        walker.sort_subfolders(control);
    };
    if (two_threads)
        run_side_by_side(true, [&] { walk_subfolders(found.walkers[0]); }, [&] { walk_subfolders(found.walkers[1]); });
    else
        walk_subfolders(found.walkers[0]);
}

ScanError os_failure(int error) { return {os_error_text(error)}; }

// The canonical form of `root`, or the system's error number.
std::variant<std::string, int> canonical_root(std::string_view root) {
    // A NUL would silently cut the path short.
    if (root.find('\0') != std::string_view::npos) return EINVAL;
    const std::string text(root);
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(text.c_str(), nullptr), &std::free);
    if (resolved == nullptr) return errno;
    return std::string(resolved.get());
}

}  // namespace

ScanOutcome scan_directory(std::string_view root, bool recursive, std::string scan_id, const ScanControl& control) {
    auto canonical = canonical_root(root);
    if (const int* error = std::get_if<int>(&canonical)) return os_failure(*error);
    const std::string& root_path = std::get<std::string>(canonical);

    struct stat status {};
    if (::stat(root_path.c_str(), &status) != 0) return os_failure(errno);
    if (!S_ISDIR(status.st_mode)) return ScanError{"Path is not a directory"};

    try {
        FoundTree found{FoundFiles(control), {}};
        if (recursive) {
            walk_tree(root_path, found, control);
        } else if (const auto error = list_folder(root_path, found.root, control)) {
            return ScanError{os_error_text(error)};
        }
        if (control.stopped()) return ScanCancelled{};
        found.root.sort_part(control);
        found.root.sort_subfolders(control);

        ScanResult result{ScanData(std::move(scan_id), root_path)};
        fill_session(result.data, found, control);
        result.data.warnings = found.take_warnings();
        return result;
    } catch (const ScanStopped&) {
        return ScanCancelled{};
    }
}

}  // namespace glimmerdeck
