// The compact list of a stored scan session's items.

#include "records/scan_session.hpp"

#include <cstring>

#include "records/json_writer.hpp"

namespace glimmerdeck {

// The item is rebuilt from its compact record: its text is a slice of texts_, its name is the last
// name_length bytes of that slice, its id is the index, and the extension index picks its kind and
// text from media_extensions.
ScannedItem ScanData::item(std::size_t index) const {
    const Stored& stored = items_[index];
    const std::string_view text(texts_.data() + stored.text_offset, stored.text_length);
    const MediaExtension& extension = media_extensions[stored.extension];
    return {index, text, text.substr(text.size() - stored.name_length), extension.kind, extension.text};
}

// When the native form differs, it follows the record's text in texts_ as a 4-byte length in host
// byte order and then its bytes. memcpy reads that length because it may not be aligned.
std::string_view ScanData::native_relative(const Stored& stored) const {
    const char* text_end = texts_.data() + stored.text_offset + stored.text_length;
    if (stored.native_differs == 0) return {texts_.data() + stored.text_offset, stored.text_length};
    std::uint32_t length = 0;
    std::memcpy(&length, text_end, sizeof length);
    return {text_end + sizeof length, length};
}

// Root and relative path are joined by one slash: root "/" with "a/b.jpg" gives "/a/b.jpg", with
// no doubled slash.
std::string ScanData::path(std::size_t index) const {
    const std::string& root = root_path.native();
    const std::string_view relative = native_relative(items_[index]);
    std::string path;
    path.reserve(root.size() + 1 + relative.size());
    path.append(root);
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path.append(relative);
}

void ScanData::reserve(std::size_t items, std::size_t text_bytes) {
    items_.reserve(items);
    texts_.reserve(text_bytes);
}

// The record takes texts_.size() as its offset before the text is appended. The native bytes are
// stored only when they differ from the text.
void ScanData::add(std::string_view text, std::string_view native, std::size_t name_length, std::uint8_t extension) {
    const bool differs = native != text;
    add_record(text.size(), name_length, extension, differs);
    texts_.append(text);
    note_text(text);
    if (differs) append_native(native.size(), {{}, native});
}

// The folder and name are stored back to back. Here the native form is stored whenever it is
// given, even if it equals the text.
void ScanData::add(PathParts text, const std::optional<PathParts>& native, std::uint8_t extension) {
    add_record(text.folder.size() + text.name.size(), text.name.size(), extension, native.has_value());
    texts_.append(text.folder).append(text.name);
    note_text(text.folder);
    note_text(text.name);
    if (native) append_native(native->folder.size() + native->name.size(), *native);
}

// The text length is kept in 32 bits, the name length in 16 bits and the differs flag as 0 or 1.
void ScanData::add_record(std::size_t text_length, std::size_t name_length, std::uint8_t extension, bool differs) {
    items_.push_back({texts_.size(), static_cast<std::uint32_t>(text_length), static_cast<std::uint16_t>(name_length),
                      extension, static_cast<std::uint8_t>(differs)});
}

// Once a text needs an escape, plain_texts_ stays false. Native bytes are never checked, since
// they are not written as JSON.
void ScanData::note_text(std::string_view text) {
    if (plain_texts_) plain_texts_ = !json_needs_escape(text);
}

void ScanData::append_native(std::size_t length, PathParts native) {
    const auto stored_length = static_cast<std::uint32_t>(length);
    texts_.append(reinterpret_cast<const char*>(&stored_length), sizeof stored_length);
    texts_.append(native.folder).append(native.name);
}

// Under the mutex, the first caller builds the text and every later caller gets that same shared
// string, whatever make it passes.
std::shared_ptr<const std::string> ScanData::cached_text(const std::function<std::string(const ScanData&)>& make) const {
    const std::lock_guard lock(cache_->mutex);
    if (!cache_->text) cache_->text = std::make_shared<const std::string>(make(*this));
    return cache_->text;
}

void ScanData::shrink_to_fit() {
    texts_.shrink_to_fit();
    items_.shrink_to_fit();
}

}  // namespace glimmerdeck
