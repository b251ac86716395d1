// Scans a folder into a session: canonical root, walk, natural order, records.

#include "scan/scanner.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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
void fill_session(ScanData& data, const FoundFiles& found_files, const std::vector<std::uint32_t>& order,
                  const ScanControl& control) {
    data.reserve(order.size(), found_files.text_bytes());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if ((i & 0xFFFF) == 0xFFFF && control.stopped()) throw ScanStopped{};
        const FoundFile& found = found_files.files()[order[i]];
        data.add(found_files.text_relative(found), found_files.native_relative(found), found.name_length,
                 found.extension);
    }
    data.shrink_to_fit();
}

// Walks the whole tree. The root's subfolders are shared out between two threads, one at a
// time, and what each found is taken over in the root's listing order, which gives the same
// files and warnings in the same order as one walk.
void walk_tree(const std::string& root, FoundFiles& found_files, const ScanControl& control) {
    const auto walk_root = list_walk_root(root, found_files, control);
    if (!walk_root) return;
    const auto& subfolders = walk_root->subfolders();
    std::vector<FoundFiles> parts;
    parts.reserve(subfolders.size());
    for (std::size_t i = 0; i < subfolders.size(); ++i) parts.emplace_back(control);
    std::atomic<std::size_t> next{0};
    const auto walk_subfolders = [&] {
        for (std::size_t i; (i = next++) < parts.size();) walk_root->walk_subfolder(i, parts[i]);
    };
    run_side_by_side(parts.size() >= 2, walk_subfolders, walk_subfolders);
    found_files.adopt(std::move(parts));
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
        FoundFiles found_files(control);
        if (recursive) {
            walk_tree(root_path, found_files, control);
        } else if (const auto error = list_folder(root_path, found_files, control)) {
            return ScanError{os_error_text(error)};
        }
        if (control.stopped()) return ScanCancelled{};

        ScanResult result{ScanData(std::move(scan_id), root_path)};
        fill_session(result.data, found_files, found_files.natural_order(control), control);
        result.data.warnings = std::move(found_files.warnings());
        return result;
    } catch (const ScanStopped&) {
        return ScanCancelled{};
    }
}

}  // namespace glimmerdeck
