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

// Below this many items a helper thread costs more than it saves.
constexpr std::size_t items_worth_a_thread = 4096;

std::string joined(const std::string& root, std::string_view relative) {
    std::string path;
    path.reserve(root.size() + 1 + relative.size());
    path.append(root);
    if (path.back() != '/') path.push_back('/');
    path.append(relative);
    return path;
}

// The texts of one found file: its relative path, the name that ends it and its extension.
struct ItemTexts {
    std::string_view relative_path;
    std::string_view name;
    std::string_view extension;
};

ItemTexts texts_of(const FoundFiles& found_files, const FoundFile& found) {
    const auto text = found_files.text_relative(found);
    return {text, text.substr(text.size() - found.name_length), text.substr(text.size() - found.extension_length)};
}

std::vector<ScannedItem> build_items(const std::string& root, const FoundFiles& found_files,
                                     const std::vector<std::uint32_t>& order) {
    std::vector<ScannedItem> items;
    items.reserve(order.size());
    for (const std::uint32_t index : order) {
        const FoundFile& found = found_files.files()[index];
        const ItemTexts texts = texts_of(found_files, found);
        items.push_back({items.size(), joined(root, found_files.native_relative(found)), std::string(texts.relative_path),
                         static_cast<std::uint32_t>(texts.relative_path.size() - texts.name.size()), found.kind,
                         media_extension_text(texts.extension)});
    }
    return items;
}

std::vector<MediaItem> media_items(const FoundFiles& found_files, const std::vector<std::uint32_t>& order) {
    std::vector<MediaItem> media;
    media.reserve(order.size());
    for (const std::uint32_t index : order) {
        const FoundFile& found = found_files.files()[index];
        const ItemTexts texts = texts_of(found_files, found);
        media.push_back({media.size(), std::string(texts.name), std::string(texts.relative_path), found.kind,
                         std::string(media_extension_text(texts.extension))});
    }
    return media;
}

// Walks the whole tree. The root's subfolders are shared out between two threads, one at a
// time, and what each found is taken over in the root's listing order, which gives the same
// files and warnings in the same order as one walk.
void walk_tree(const std::string& root, FoundFiles& found_files) {
    const auto walk_root = list_walk_root(root, found_files);
    if (!walk_root) return;
    const auto& subfolders = walk_root->subfolders();
    std::vector<FoundFiles> parts(subfolders.size());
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

std::variant<ScanResult, ScanError> scan_directory(std::string_view root, bool recursive, std::string scan_id) {
    auto canonical = canonical_root(root);
    if (const int* error = std::get_if<int>(&canonical)) return os_failure(*error);
    const std::string& root_path = std::get<std::string>(canonical);

    struct stat status {};
    if (::stat(root_path.c_str(), &status) != 0) return os_failure(errno);
    if (!S_ISDIR(status.st_mode)) return ScanError{"Path is not a directory"};

    FoundFiles found_files;
    if (recursive) {
        walk_tree(root_path, found_files);
    } else if (const auto error = list_folder(root_path, found_files)) {
        return ScanError{os_error_text(error)};
    }

    ScanResult result;
    result.data.scan_id = std::move(scan_id);
    result.data.root_path = root_path;
    const auto order = found_files.natural_order();
    // The session's records and the browser's list are built from the same rows, at once.
    run_side_by_side(order.size() >= items_worth_a_thread,
                     [&] { result.data.items = build_items(root_path, found_files, order); },
                     [&] { result.items = media_items(found_files, order); });
    result.warnings = std::move(found_files.warnings());
    return result;
}

}  // namespace glimmerdeck
