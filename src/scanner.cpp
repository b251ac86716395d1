/*
 * Finds the media files under a folder and turns them into a naturally sorted scan result. A walk
 * feeds each file to MediaCollector, which drops names whose extension is not in the media table.
 * The collector packs each kept relative path into one buffer, adding a lossy UTF-8 copy when the
 * native bytes are not valid UTF-8. sorted_keys then orders views into that buffer, and
 * build_items numbers the items in that order and joins each native path to the canonical root.
 * The keys point into the buffer, so it must not change between those two steps.
 */
#include "scanner.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "directory_walker.hpp"
#include "os_error.hpp"
#include "path_text.hpp"

namespace glimmerdeck {

namespace {

struct MediaExtension {
    std::string_view text;
    MediaKind kind;
};

// Entries are lower case, so lookups fold the extension first. mp4 is the only video entry.
constexpr std::array<MediaExtension, 8> media_extensions{{
    {"jpg", MediaKind::image},
    {"jpeg", MediaKind::image},
    {"png", MediaKind::image},
    {"webp", MediaKind::image},
    {"gif", MediaKind::image},
    {"avif", MediaKind::image},
    {"bmp", MediaKind::image},
    {"mp4", MediaKind::video},
}};

// The length of the longest table entry. classify_extension refuses anything longer, which lets it
// fold into a fixed array.
constexpr std::size_t longest_media_extension = 4;

// Folds A-Z only; every other byte, including non-ASCII ones, passes unchanged.
char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = fold_ascii(c);
    return result;
}

// The text after the last "." of a file name; nothing when there is no "." or the only one
// comes first.
std::optional<std::string_view> file_extension(std::string_view name) {
    // ".bashrc" gives nothing, "a.tar.gz" gives "gz", and "clip." gives an empty extension, which
    // classify_extension then rejects.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// ORs every byte together; the result stays below 0x80 only when no byte has its high bit set.
bool is_ascii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// One found file. Its relative path is kept in native bytes for `path` and as text for the
// rest; both live in the collector's one buffer, and they are the same bytes when the
// native form is valid UTF-8.
struct FoundFile {
    std::size_t native_offset;
    // When no text copy is made, this equals native_offset and the lengths match, so the one
    // stored path serves both forms.
    std::size_t text_offset;
    std::uint32_t native_length;
    std::uint32_t text_length;
    std::uint32_t name_length;  // of the text form
    // Only extensions of up to four bytes pass classify_extension, so one byte holds the length.
    std::uint8_t extension_length;
    MediaKind kind;
};

class MediaCollector final : public WalkVisitor {
public:
    // folder and name are stored back to back with nothing between them, so the stored relative
    // path is exactly their concatenation as passed in.
    void file(std::string_view folder, std::string_view name) override {
        const auto extension = file_extension(name);
        // Files without a media extension leave nothing in the buffer.
        if (!extension) return;
        const auto kind = classify_extension(*extension);
        if (!kind) return;
        FoundFile found{};
        found.kind = *kind;
        found.extension_length = static_cast<std::uint8_t>(extension->size());
        found.native_offset = buffer_.size();
        buffer_.append(folder).append(name);
        found.native_length = static_cast<std::uint32_t>(folder.size() + name.size());
        found.text_offset = found.native_offset;
        found.text_length = found.native_length;
        found.name_length = static_cast<std::uint32_t>(name.size());
        // The ASCII test runs first as the cheap case. Only paths that are neither ASCII nor valid
        // UTF-8 get a second, lossy text copy.
        if (!(is_ascii(folder) && is_ascii(name)) && !(is_valid_utf8(folder) && is_valid_utf8(name)))
            append_text_form(found, folder, name);
        files_.push_back(found);
    }

    // Read errors become warnings that scan_directory moves into the result, rather than failing
    // the scan.
    void error(std::string description) override { warnings_.push_back("Error reading path: " + description); }

    std::string_view native_relative(const FoundFile& found) const {
        return std::string_view(buffer_).substr(found.native_offset, found.native_length);
    }

    std::string_view text_relative(const FoundFile& found) const {
        return std::string_view(buffer_).substr(found.text_offset, found.text_length);
    }

    const std::vector<FoundFile>& files() const { return files_; }
    std::vector<std::string>& warnings() { return warnings_; }

private:
    // The text copy is appended after the native bytes. name_length is taken from it because the
    // conversion may change the name's length.
    void append_text_form(FoundFile& found, std::string_view folder, std::string_view name) {
        const std::string folder_text = utf8_lossy(folder);
        const std::string name_text = utf8_lossy(name);
        found.text_offset = buffer_.size();
        buffer_.append(folder_text).append(name_text);
        found.text_length = static_cast<std::uint32_t>(folder_text.size() + name_text.size());
        found.name_length = static_cast<std::uint32_t>(name_text.size());
    }

    std::string buffer_;
    std::vector<FoundFile> files_;
    std::vector<std::string> warnings_;
};

// What the sort moves: the relative path text and where the file stands in walk order.
struct SortKey {
    // Points into the collector's buffer, so the collector must outlive the keys and must take no
    // more files while they are in use.
    const char* text;
    std::uint32_t length;
    std::uint32_t walk_index;
};

// Natural order of the relative paths; walk order among identical texts, as a stable sort
// would keep it.
std::vector<SortKey> sorted_keys(const MediaCollector& collector) {
    const auto& files = collector.files();
    std::vector<SortKey> keys(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto text = collector.text_relative(files[i]);
        keys[i] = {text.data(), static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(i)};
    }
    // Ties on equal text fall back to walk_index, so std::sort gives the order a stable sort
    // would. For example, two paths whose lossy texts come out the same keep their walk order.
    std::sort(keys.begin(), keys.end(), [](const SortKey& x, const SortKey& y) {
        const auto order = natural_cmp({x.text, x.length}, {y.text, y.length});
        return order < 0 || (order == 0 && x.walk_index < y.walk_index);
    });
    return keys;
}

// Adds '/' unless root already ends in one: "/pics" with "a.jpg" gives "/pics/a.jpg", and "/" with
// "a.jpg" gives "/a.jpg".
std::string joined(const std::string& root, std::string_view relative) {
    std::string path;
    path.reserve(root.size() + 1 + relative.size());
    path.append(root);
    if (path.back() != '/') path.push_back('/');
    path.append(relative);
    return path;
}

std::vector<ScannedItem> build_items(const std::string& root, const MediaCollector& collector,
                                     const std::vector<SortKey>& keys) {
    // An item's id is its position in natural order, not in walk order.
    std::vector<ScannedItem> items(keys.size());
    for (std::size_t id = 0; id < keys.size(); ++id) {
        const FoundFile& found = collector.files()[keys[id].walk_index];
        const auto text = collector.text_relative(found);
        ScannedItem& item = items[id];
        item.id = id;
        // path uses the native bytes so that it names the real file. name and relative_path use
        // the text form.
        item.path = joined(root, collector.native_relative(found));
        item.name = text.substr(text.size() - found.name_length);
        item.relative_path = text;
        item.kind = found.kind;
        // The extension is cut from the end of the text form and folded: "Beach.JPG" gives "jpg".
        item.extension = folded(text.substr(text.size() - found.extension_length));
    }
    return items;
}

// Copies the listed fields of every scanned item, keeping the same order and ids.
std::vector<MediaItem> media_items(const std::vector<ScannedItem>& items) {
    std::vector<MediaItem> media(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ScannedItem& item = items[i];
        media[i] = {item.id, item.name, item.relative_path, item.kind, item.extension};
    }
    return media;
}

ScanError os_failure(int error) { return {os_error_text(error)}; }

// The canonical form of `root`, or the system's error number.
std::variant<std::string, int> canonical_root(std::string_view root) {
    // A NUL would silently cut the path short.
    if (root.find('\0') != std::string_view::npos) return EINVAL;
    const std::string text(root);
    // realpath with a null buffer allocates its result, and unique_ptr passes it to free on every
    // return.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(text.c_str(), nullptr), &std::free);
    // errno is read at once, before any other call can change it.
    if (resolved == nullptr) return errno;
    return std::string(resolved.get());
}

}  // namespace

std::optional<MediaKind> classify_extension(std::string_view extension) {
    // An empty extension, or one longer than any entry, is ruled out before folding into the fixed
    // buffer.
    if (extension.empty() || extension.size() > longest_media_extension) return std::nullopt;
    std::array<char, longest_media_extension> buffer{};
    for (std::size_t i = 0; i < extension.size(); ++i) buffer[i] = fold_ascii(extension[i]);
    const std::string_view folded_extension(buffer.data(), extension.size());
    for (const auto& entry : media_extensions)
        if (entry.text == folded_extension) return entry.kind;
    return std::nullopt;
}

// Checks the canonical root before any walk. A path that cannot be resolved or is not a directory
// ends as a ScanError.
std::variant<ScanResult, ScanError> scan_directory(std::string_view root, bool recursive, std::string scan_id) {
    auto canonical = canonical_root(root);
    if (const int* error = std::get_if<int>(&canonical)) return os_failure(*error);
    const std::string& root_path = std::get<std::string>(canonical);

    struct stat status {};
    if (::stat(root_path.c_str(), &status) != 0) return os_failure(errno);
    if (!S_ISDIR(status.st_mode)) return ScanError{"Path is not a directory"};

    MediaCollector collector;
    if (recursive) {
        walk_tree(root_path, collector);
    } else if (const auto error = list_folder(root_path, collector)) {
        return ScanError{os_error_text(error)};
    }

    // The items are built from the sorted keys while the collector is unchanged. The warnings are
    // moved out of the collector last.
    ScanResult result;
    result.data.scan_id = std::move(scan_id);
    result.data.items = build_items(root_path, collector, sorted_keys(collector));
    result.data.root_path = root_path;
    result.items = media_items(result.data.items);
    result.warnings = std::move(collector.warnings());
    return result;
}

}  // namespace glimmerdeck
