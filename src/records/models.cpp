// The API records written as JSON, keys in their declared order.

#include "records/models.hpp"

#include "records/json_writer.hpp"

namespace glimmerdeck {

namespace {

// Bytes of punctuation and key names around one item's own texts, so that one reserve
// covers a whole scan answer.
constexpr std::size_t item_overhead = 96;

// The reserve is a hint only: 64 bytes cover the outer keys and the total, and each warning adds 4
// for its quotes and comma. Escapes can make the real answer longer. For example, an item "a.jpg"
// at "x/a.jpg" with extension "jpg" adds 96 + 5 + 7 + 3 = 111.
std::size_t estimated_size(const ScanResponse& response) {
    std::size_t size = 64 + response.scan_id.size() + response.root_path.size();
    for (const MediaItem& item : response.items) {
        size += item_overhead + item.name.size() + item.relative_path.size() + item.extension.size();
    }
    for (const std::string& warning : response.warnings) size += 4 + warning.size();
    return size;
}

// Keys follow the field order of MediaItem, and the kind goes through media_kind_text, so it is
// always "image" or "video".
void write_item(JsonWriter& writer, const MediaItem& item) {
    writer.begin_object()
        .key("id").unsigned_integer(item.id)
        .key("name").string(item.name)
        .key("relative_path").string(item.relative_path)
        .key("kind").string(media_kind_text(item.kind))
        .key("extension").string(item.extension)
        .end_object();
}

// `RootShortcut` and `DirectoryEntry` share their shape: name, then path.
template <class NamedPath>
void write_named_paths(JsonWriter& writer, const std::vector<NamedPath>& entries) {
    // An empty vector gives [], and each entry becomes {"name":…,"path":…}.
    writer.begin_array();
    for (const NamedPath& entry : entries) {
        writer.begin_object().key("name").string(entry.name).key("path").string(entry.path).end_object();
    }
    writer.end_array();
}

}  // namespace

std::string_view media_kind_text(MediaKind kind) {
    return kind == MediaKind::video ? "video" : "image";
}

// "total" is copied from response.total, not counted from items, so the two are not tied together
// here.
std::string to_json(const ScanResponse& response) {
    std::string out;
    out.reserve(estimated_size(response));
    JsonWriter writer(out);
    writer.begin_object()
        .key("scan_id").string(response.scan_id)
        .key("root_path").string(response.root_path)
        .key("total").unsigned_integer(response.total)
        .key("items").begin_array();
    for (const MediaItem& item : response.items) write_item(writer, item);
    writer.end_array().key("warnings").begin_array();
    for (const std::string& warning : response.warnings) writer.string(warning);
    writer.end_array().end_object();
    return out;
}

std::string to_json(const BrowseResponse& response) {
    std::string out;
    // 256 bytes cover the keys and the parent, and each root or subdirectory gets a guessed 64
    // bytes.
    out.reserve(256 + response.current.size() + 64 * (response.roots.size() + response.subdirectories.size()));
    JsonWriter writer(out);
    writer.begin_object()
        .key("current").string(response.current)
        .key("parent").optional_string(response.parent)
        .key("roots");
    write_named_paths(writer, response.roots);
    writer.key("subdirectories");
    write_named_paths(writer, response.subdirectories);
    writer.end_object();
    return out;
}

// 16 bytes cover {"error":} and the two quotes around the message.
std::string to_json(const ApiError& error) {
    std::string out;
    out.reserve(16 + error.error.size());
    JsonWriter(out).begin_object().key("error").string(error.error).end_object();
    return out;
}

}  // namespace glimmerdeck
