#pragma once
// One stored scan session, kept compact: the relative paths in one block of text in item
// order, and sixteen bytes per item that point into it. The root is kept once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/huge_pages.hpp"
#include "records/media_extensions.hpp"

namespace glimmerdeck {

// One found media file as the session holds it, read through ScanData::item.
struct ScannedItem {
    std::uint64_t id = 0;            // its position in the session
    std::string_view relative_path;  // text, "/" between folders
    std::string_view name;           // the end of relative_path
    MediaKind kind = MediaKind::image;
    std::string_view extension;      // lower case, without the dot
};

class ScanData {
public:
    ScanData() = default;
    ScanData(std::string id, std::filesystem::path root) : scan_id(std::move(id)), root_path(std::move(root)) {}

    std::string scan_id;
    std::filesystem::path root_path;    // canonical
    std::vector<std::string> warnings;  // in the order the walk met them

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    ScannedItem item(std::size_t index) const;
    // The item's absolute native path: the root joined with its native relative path.
    std::string path(std::size_t index) const;

    // Builds the list, item by item in their final order. `native` is the relative path as
    // the file system spells it; it differs from `text` only for names that are not UTF-8.
    void reserve(std::size_t items, std::size_t text_bytes);
    void add(std::string_view text, std::string_view native, std::size_t name_length, std::uint8_t extension);
    // The same from the relative path of the item's folder ("" or ending in "/") and its name;
    // the native parts only where they differ from the text.
    struct PathParts {
        std::string_view folder, name;
    };
    void add(PathParts text, const std::optional<PathParts>& native, std::uint8_t extension);
    // Gives back what reserve over-estimated.
    void shrink_to_fit();

    // A text made from the session by `make` on first use and shared from then on; the
    // session never changes, so neither does the text.
    std::shared_ptr<const std::string> cached_text(const std::function<std::string(const ScanData&)>& make) const;

    // Whether no item's text has a byte that JSON must escape, so that every text is written as
    // it is (which saves looking at each one again).
    bool plain_texts() const { return plain_texts_; }

    // Bytes held for the items, besides the object itself.
    std::size_t item_bytes() const { return texts_.capacity() + items_.capacity() * sizeof(Stored); }

private:
    struct Stored {
        std::uint64_t text_offset;
        std::uint32_t text_length;
        std::uint16_t name_length;
        std::uint8_t extension;       // index into media_extensions
        std::uint8_t native_differs;  // then a 32-bit length and the native bytes follow the text
    };
    static_assert(sizeof(Stored) == 16);

    std::string_view native_relative(const Stored& stored) const;
    void add_record(std::size_t text_length, std::size_t name_length, std::uint8_t extension, bool differs);
    void note_text(std::string_view text);
    // Native bytes that differ from the text follow it, after their length.
    void append_native(std::size_t length, PathParts native);

    struct TextCache {
        std::mutex mutex;
        std::shared_ptr<const std::string> text;
    };

    HugeString texts_;
    HugeVector<Stored> items_;
    bool plain_texts_ = true;
    std::shared_ptr<TextCache> cache_ = std::make_shared<TextCache>();
};

}  // namespace glimmerdeck
