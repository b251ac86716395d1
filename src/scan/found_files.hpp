#pragma once
// The media files a walk finds, kept as bare names under their folders until the session is
// built, and their natural order by relative path.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "os/huge_pages.hpp"
#include "records/natural_cmp.hpp"
#include "scan/directory_walker.hpp"
#include "scan/scan_control.hpp"

namespace glimmerdeck {

// What one thread of a walk found: the folders in the order entered and, inside each, its
// media files in the order listed (a folder's files are contiguous, since a folder is listed
// whole before any subfolder is entered). Names are kept once, the folders' paths not at all.
// The walk comes in parts: the root's own listing, or one subfolder of the root with
// everything below it; one thread may walk several parts, one after the other.
class FoundFiles final : public WalkVisitor {
public:
    static constexpr std::uint32_t no_folder = std::numeric_limits<std::uint32_t>::max();

    FoundFiles() = default;
    // Raises control.found as files are met (a few at a time).
    explicit FoundFiles(const ScanControl& control) : found_(control.found) {}
    FoundFiles(FoundFiles&&) = default;
    FoundFiles& operator=(FoundFiles&&) = default;

    // What follows belongs to the part `index` (the position of its folder in the root's
    // listing), up to the next call. Without a call everything belongs to part 0.
    void start_part(std::size_t index);

    void folder_opened(std::string_view name) override;
    void folder_done() override;
    void file(std::string_view folder, std::string_view name) override;
    void error(std::string description) override;

    // Puts each folder of the current part in the natural order of its files' names, when
    // they are all UTF-8. Throws ScanStopped soon after `control` says stop.
    void sort_part(const ScanControl& control);
    // Groups each folder's subfolders in the natural order of their names, once the walk is done.
    void sort_subfolders(const ScanControl& control);

    struct Part {
        std::size_t index;
        std::uint32_t folder;  // its first folder; no_folder when it could not be opened
        std::size_t first_file, end_file;
        bool all_utf8;
        std::vector<std::string> warnings;  // in the order met
    };
    const std::vector<Part>& parts() const { return parts_; }
    std::vector<Part>& parts() { return parts_; }

    std::size_t file_count() const { return files_.size(); }
    // Bytes of the relative path texts of all files.
    std::size_t text_bytes() const { return text_bytes_; }
    bool all_utf8() const { return all_utf8_; }

    // A name in its UTF-8 text form (U+FFFD for what was not) and as the file system spells it.
    struct Name {
        std::string_view text;
        std::string_view native;
    };
    Name file_name(std::size_t file) const;
    std::uint8_t file_extension(std::size_t file) const { return files_[file].extension; }
    std::uint32_t file_folder(std::size_t file) const { return files_[file].folder; }
    std::size_t folder_count() const { return folders_.size(); }
    // A folder's name followed by "/" (empty for the root of the scan), in both forms.
    Name folder_key(std::uint32_t folder) const;
    // The folder that holds `folder`; no_folder for the first folder of a part.
    std::uint32_t folder_parent(std::uint32_t folder) const { return folders_[folder].parent; }

    // The files and subfolders of a folder, sorted once sort_part and sort_subfolders have run.
    struct Contents {
        std::size_t first_file, end_file;
        const std::uint32_t* first_child;
        const std::uint32_t* end_child;
    };
    Contents contents(std::uint32_t folder) const;

private:
    struct FoundFile {
        std::uint64_t name_offset : 40;  // of the text form in buffer_, the native form right after it
        std::uint64_t text_length : 24;  // a name's text is at most three times its native bytes
        std::uint32_t folder;
        std::uint16_t native_length;  // 0 when the native form is the text form (names are short)
        std::uint8_t extension;       // index into media_extensions
    };
    static_assert(sizeof(FoundFile) == 16);
    struct Folder {
        std::uint64_t key_offset;     // text name and "/" in buffer_, the native ones right after
        std::uint32_t parent;
        std::uint32_t key_length;     // 0 for the root
        std::uint32_t native_length;  // of the native name without "/", 0 when it is the text
        std::uint32_t prefix_length;  // of its relative path text, "/" included
        std::size_t first_file, end_file;
    };
    // A name appended in both forms, each followed by a suffix: where its text begins, the
    // text's length with the suffix, and the native form's without it (0 when it is the text).
    struct NameSpan {
        std::uint64_t offset;
        std::uint32_t text_length;
        std::uint32_t native_length;
    };

    struct KeyedFile {
        NaturalKey key;
        FoundFile file;
    };

    Part& part();
    NameSpan append_name(std::string_view native, std::string_view suffix);
    std::string_view text_of(const FoundFile& found) const;
    void publish_found();

    HugeString buffer_;
    HugeVector<FoundFile> files_;
    std::vector<Folder> folders_;
    std::vector<Part> parts_;
    std::vector<std::uint32_t> open_folders_;
    std::vector<std::uint32_t> children_;     // each folder's subfolders, grouped by folder
    std::vector<std::uint32_t> child_start_;  // where each folder's group begins in children_
    std::vector<KeyedFile> sort_scratch_;     // one folder's files while they are sorted
    bool all_utf8_ = true;
    std::size_t text_bytes_ = 0;
    std::atomic<std::uint64_t>* found_ = nullptr;
    std::size_t published_ = 0;  // files counted into *found_ so far
};

// One found file as the session receives it: the path of its folder and its own name, each in
// text and native form, and its extension.
struct FoundPath {
    std::string_view folder_text, name_text, folder_native, name_native;
    bool native_differs;  // the native parts are not the text parts
    std::uint8_t extension;
};
using FoundPathSink = std::function<void(const FoundPath&)>;

// A scan's finds: the root's own listing (part 0 of `root`), and the root's subfolders, each a
// part of one of the `walkers`.
struct FoundTree {
    FoundFiles root;
    std::vector<FoundFiles> walkers;

    std::size_t file_count() const;
    std::size_t text_bytes() const;

    // Hands every file to `sink` in the natural order of the relative path texts; among
    // identical texts (only possible after replacing bytes that are not UTF-8) in the order
    // met. Expects every listing to be sorted. Throws ScanStopped soon after `control` says stop.
    void emit_in_order(const FoundPathSink& sink, const ScanControl& control = {}) const;
    // The warnings of every part, in walk order.
    std::vector<std::string> take_warnings();
};

}  // namespace glimmerdeck
