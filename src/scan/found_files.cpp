// The compact list of media files a walk finds, and its extension checks.

#include "scan/found_files.hpp"

#include <algorithm>
#include <optional>

#include "os/path_text.hpp"
#include "scan/scanner.hpp"
#include "os/side_by_side.hpp"

namespace glimmerdeck {

namespace {

bool is_ascii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool is_utf8(std::string_view text) { return is_ascii(text) || is_valid_utf8(text); }

// Below this many files a helper thread costs more than it saves.
constexpr std::size_t sorts_worth_a_thread = 4096;

std::uint32_t narrow(std::size_t value) { return static_cast<std::uint32_t>(value); }

// Throws ScanStopped once the control says stop, looking at it every few thousand calls.
class StopCheck {
public:
    explicit StopCheck(const ScanControl& control) : control_(control) {}
    void operator()() {
        if ((++calls_ & 4095) == 0 && control_.stopped()) throw ScanStopped{};
    }

private:
    const ScanControl& control_;
    std::uint32_t calls_ = 0;
};

// Turns per-group counts (at index group + 1) into the start of each group, in place.
void counts_to_starts(std::vector<std::uint32_t>& starts) {
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
}

}  // namespace

void FoundFiles::folder_opened(std::string_view name) {
    const std::uint32_t parent = open_folders_.empty() ? 0 : open_folders_.back();
    Folder folder{parent, buffer_.size(), 0};
    if (is_utf8(name)) {
        buffer_.append(name);
    } else {
        all_utf8_ = false;
        buffer_.append(utf8_lossy(name));
    }
    buffer_.push_back('/');
    folder.name_length = narrow(buffer_.size() - folder.name_offset);
    open_folders_.push_back(narrow(folders_.size()));
    folders_.push_back(folder);
}

void FoundFiles::folder_done() {
    open_folders_.pop_back();
    publish_found();
}

void FoundFiles::publish_found() {
    if (found_ == nullptr || published_ == files_.size()) return;
    found_->fetch_add(files_.size() - published_, std::memory_order_relaxed);
    published_ = files_.size();
}

void FoundFiles::file(std::string_view folder, std::string_view name) {
    const auto extension = file_name_extension(name);
    if (!extension) return;
    const auto extension_index = media_extension_index(*extension);
    if (!extension_index) return;
    if (open_folders_.empty()) folder_opened({});

    FoundFile found{};
    found.extension = *extension_index;
    found.extension_length = static_cast<std::uint8_t>(extension->size());
    found.folder = open_folders_.back();
    found.native_offset = buffer_.size();
    found.native_length = narrow(folder.size() + name.size());
    buffer_.append(folder).append(name);
    found.text_offset = found.native_offset;
    found.text_length = found.native_length;
    found.name_length = narrow(name.size());
    if (!(is_utf8(folder) && is_utf8(name))) {
        all_utf8_ = false;
        const std::string folder_text = utf8_lossy(folder), name_text = utf8_lossy(name);
        found.text_offset = buffer_.size();
        found.text_length = narrow(folder_text.size() + name_text.size());
        found.name_length = narrow(name_text.size());
        buffer_.append(folder_text).append(name_text);
    }
    text_bytes_ += found.text_length;
    files_.push_back(found);
    if (files_.size() - published_ >= 32) publish_found();
}

void FoundFiles::adopt(std::vector<FoundFiles>&& parts) {
    if (folders_.empty()) {
        folder_opened({});
        folder_done();
    }
    std::size_t buffer_size = buffer_.size(), folder_count = folders_.size(), file_count = files_.size();
    for (const FoundFiles& part : parts) {
        buffer_size += part.buffer_.size();
        folder_count += part.folders_.size();
        file_count += part.files_.size();
    }
    buffer_.reserve(buffer_size);
    folders_.reserve(folder_count);
    files_.reserve(file_count);
    for (FoundFiles& part : parts) adopt_one(std::move(part));
}

void FoundFiles::adopt_one(FoundFiles&& part) {
    const std::size_t buffer_base = buffer_.size();
    const auto folder_base = narrow(folders_.size());
    buffer_.append(part.buffer_);
    for (std::size_t k = 0; k < part.folders_.size(); ++k) {
        Folder folder = part.folders_[k];
        folder.parent = k == 0 ? 0 : folder.parent + folder_base;
        folder.name_offset += buffer_base;
        folders_.push_back(folder);
    }
    for (FoundFile found : part.files_) {
        found.native_offset += buffer_base;
        found.text_offset += buffer_base;
        found.folder += folder_base;
        files_.push_back(found);
    }
    for (auto& warning : part.warnings_) warnings_.push_back(std::move(warning));
    all_utf8_ = all_utf8_ && part.all_utf8_;
    text_bytes_ += part.text_bytes_;
    published_ += part.files_.size();
    part = FoundFiles{};  // its memory is not needed any more
}

void FoundFiles::error(std::string description) { warnings_.push_back("Error reading path: " + description); }

std::string_view FoundFiles::native_relative(const FoundFile& found) const {
    return std::string_view(buffer_).substr(found.native_offset, found.native_length);
}

std::string_view FoundFiles::text_relative(const FoundFile& found) const {
    return std::string_view(buffer_).substr(found.text_offset, found.text_length);
}

std::string_view FoundFiles::folder_key(std::uint32_t folder) const {
    return std::string_view(buffer_).substr(folders_[folder].name_offset, folders_[folder].name_length);
}

std::string_view FoundFiles::file_name(std::uint32_t file) const {
    const FoundFile& found = files_[file];
    return std::string_view(buffer_).substr(found.text_offset + found.text_length - found.name_length,
                                            found.name_length);
}

std::vector<std::uint32_t> FoundFiles::natural_order(const ScanControl& control) const {
    // Texts made identical by replacement must keep the order met even across folders, which
    // only a sort of the whole paths gives.
    return all_utf8_ ? tree_order(control) : flat_order(control);
}

std::vector<std::uint32_t> FoundFiles::flat_order(const ScanControl& control) const {
    std::vector<std::uint32_t> order(files_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = narrow(i);
    StopCheck check(control);
    std::stable_sort(order.begin(), order.end(), [this, &check](std::uint32_t x, std::uint32_t y) {
        check();
        return natural_cmp(text_relative(files_[x]), text_relative(files_[y])) < 0;
    });
    return order;
}

// Sorts each folder's own files and subfolders separately and merges them depth first.
// This equals sorting the whole relative paths: a path ends its folder's name with "/",
// which ends any digit run, so two paths that part in different folders are ordered by
// those folders' names alone, and a file against a subfolder's content by the file's name
// against the subfolder's name followed by "/". Folder contents therefore stay together.
std::vector<std::uint32_t> FoundFiles::tree_order(const ScanControl& control) const {
    std::vector<std::uint32_t> order;
    if (files_.empty()) return order;
    order.reserve(files_.size());
    const std::size_t folder_count = folders_.size();
    const auto by_file_name = [this](std::uint32_t x, std::uint32_t y) {
        return natural_cmp(file_name(x), file_name(y)) < 0;
    };
    const auto by_folder_name = [this](std::uint32_t x, std::uint32_t y) {
        return natural_cmp(folder_key(x), folder_key(y)) < 0;
    };

    std::vector<std::uint32_t> file_start(folder_count + 1, 0);
    for (const FoundFile& found : files_) ++file_start[found.folder + 1];
    counts_to_starts(file_start);
    std::vector<std::uint32_t> files_by_folder(files_.size());
    {
        std::vector<std::uint32_t> next(file_start.begin(), file_start.end() - 1);
        for (std::size_t i = 0; i < files_.size(); ++i) files_by_folder[next[files_[i].folder]++] = narrow(i);
    }

    std::vector<std::uint32_t> child_start(folder_count + 1, 0);
    for (std::size_t k = 1; k < folder_count; ++k) ++child_start[folders_[k].parent + 1];
    counts_to_starts(child_start);
    std::vector<std::uint32_t> children(folder_count > 0 ? folder_count - 1 : 0);
    {
        std::vector<std::uint32_t> next(child_start.begin(), child_start.end() - 1);
        for (std::size_t k = 1; k < folder_count; ++k) children[next[folders_[k].parent]++] = narrow(k);
    }

    const auto sort_folders = [&](std::size_t first, std::size_t end) {
        StopCheck check(control);
        const auto checked = [&check](auto compare) {
            return [&check, compare](std::uint32_t x, std::uint32_t y) {
                check();
                return compare(x, y);
            };
        };
        for (std::size_t f = first; f < end; ++f) {
            std::sort(files_by_folder.begin() + file_start[f], files_by_folder.begin() + file_start[f + 1],
                      checked(by_file_name));
            std::sort(children.begin() + child_start[f], children.begin() + child_start[f + 1],
                      checked(by_folder_name));
        }
    };
    // Two halves with about as many files each; they touch disjoint parts of both lists.
    const auto middle = static_cast<std::size_t>(
        std::lower_bound(file_start.begin(), file_start.end(), narrow(files_.size() / 2)) - file_start.begin());
    const std::size_t split = std::min(middle, folder_count);
    run_side_by_side(files_.size() >= sorts_worth_a_thread, [&] { sort_folders(0, split); },
                     [&] { sort_folders(split, folder_count); });

    struct Cursor {
        std::uint32_t folder;
        std::uint32_t next_file;
        std::uint32_t next_child;
    };
    std::vector<Cursor> path{{0, file_start[0], child_start[0]}};
    while (!path.empty()) {
        Cursor& at = path.back();
        const bool file_left = at.next_file < file_start[at.folder + 1];
        const bool child_left = at.next_child < child_start[at.folder + 1];
        if (file_left && (!child_left || natural_cmp(file_name(files_by_folder[at.next_file]),
                                                     folder_key(children[at.next_child])) < 0)) {
            order.push_back(files_by_folder[at.next_file++]);
        } else if (child_left) {
            const std::uint32_t child = children[at.next_child++];
            path.push_back({child, file_start[child], child_start[child]});
        } else {
            path.pop_back();
        }
    }
    return order;
}

}  // namespace glimmerdeck
