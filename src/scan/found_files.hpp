#pragma once
// The media files a listing meets, kept compactly until the scan's records are built, and
// their natural order by relative path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/directory_walker.hpp"
#include "records/models.hpp"

namespace glimmerdeck {

struct FoundFile {
    std::size_t native_offset;  // of the relative path in native bytes
    std::size_t text_offset;    // of the relative path as UTF-8 text (the same bytes when valid)
    std::uint32_t native_length;
    std::uint32_t text_length;
    std::uint32_t name_length;  // of the text form's last component
    std::uint32_t folder;       // index of the folder it was listed in
    std::uint8_t extension_length;
    MediaKind kind;
};

class FoundFiles final : public WalkVisitor {
public:
    void folder_opened(std::string_view name) override;
    void folder_done() override;
    void file(std::string_view folder, std::string_view name) override;
    void error(std::string description) override;

    // Takes over everything the parts found, in their order, as if met now; the first folder
    // of each part becomes a subfolder of the first folder here.
    void adopt(std::vector<FoundFiles>&& parts);

    const std::vector<FoundFile>& files() const { return files_; }
    std::vector<std::string>& warnings() { return warnings_; }
    std::string_view native_relative(const FoundFile& found) const;
    std::string_view text_relative(const FoundFile& found) const;

    // Indices into files() in the natural order of the relative path texts; among identical
    // texts (only possible after replacing bytes that are not UTF-8) in the order met.
    std::vector<std::uint32_t> natural_order() const;

private:
    struct Folder {
        std::uint32_t parent;
        std::size_t name_offset;  // text form followed by "/", in buffer_
        std::uint32_t name_length;
    };

    std::string_view folder_key(std::uint32_t folder) const;
    std::string_view file_name(std::uint32_t file) const;
    std::vector<std::uint32_t> flat_order() const;
    std::vector<std::uint32_t> tree_order() const;
    void adopt_one(FoundFiles&& part);

    std::string buffer_;
    std::vector<FoundFile> files_;
    std::vector<Folder> folders_;
    std::vector<std::uint32_t> open_folders_;
    std::vector<std::string> warnings_;
    bool all_utf8_ = true;
};

}  // namespace glimmerdeck
