// Scan answers written straight from the session's compact list into one reserved buffer.

#include "records/scan_json.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "records/json_writer.hpp"
#include "os/huge_pages.hpp"
#include "os/path_text.hpp"

namespace glimmerdeck {

namespace {

// Punctuation, key names and the longest id and kind of one item, besides its texts.
constexpr std::size_t item_overhead = 96;

void append_literal(std::string& out, std::string_view text) { out.append(text); }

void append_number(std::string& out, std::uint64_t number) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

void append_item(std::string& out, const ScannedItem& item) {
    append_literal(out, R"({"id":)");
    append_number(out, item.id);
    append_literal(out, R"(,"name":)");
    append_json_string(out, item.name);
    append_literal(out, R"(,"relative_path":)");
    append_json_string(out, item.relative_path);
    append_literal(out, item.kind == MediaKind::video ? R"(,"kind":"video","extension":")"
                                                      : R"(,"kind":"image","extension":")");
    out.append(item.extension);
    append_literal(out, "\"}");
}

// Items [first, end) as a JSON array.
void append_items(std::string& out, const ScanData& scan, std::size_t first, std::size_t end) {
    out.push_back('[');
    for (std::size_t i = first; i < end; ++i) {
        if (i != first) out.push_back(',');
        append_item(out, scan.item(i));
    }
    out.push_back(']');
}

void append_warnings(std::string& out, const ScanData& scan) {
    out.push_back('[');
    for (std::size_t i = 0; i < scan.warnings.size(); ++i) {
        if (i != 0) out.push_back(',');
        append_json_string(out, scan.warnings[i]);
    }
    out.push_back(']');
}

std::size_t warnings_size(const ScanData& scan) {
    std::size_t size = 2;
    for (const std::string& warning : scan.warnings) size += warning.size() + 4;
    return size;
}

// Enough for items [first, end) unless their texts need escapes.
std::size_t items_size(const ScanData& scan, std::size_t first, std::size_t end) {
    std::size_t size = 2;
    for (std::size_t i = first; i < end; ++i) {
        const ScannedItem item = scan.item(i);
        size += item_overhead + item.relative_path.size() + item.name.size();
    }
    return size;
}

// {"scan_id":…,"root_path":…,"total":N
void append_head(std::string& out, const ScanData& scan, const std::string& root_text) {
    append_literal(out, R"({"scan_id":)");
    append_json_string(out, scan.scan_id);
    append_literal(out, R"(,"root_path":)");
    append_json_string(out, root_text);
    append_literal(out, R"(,"total":)");
    append_number(out, scan.size());
}

}  // namespace

std::string scan_answer_json(const ScanData& scan, bool with_warnings) {
    const std::string root_text = path_to_text(scan.root_path.native());
    std::string out;
    reserve_huge(out, 64 + scan.scan_id.size() + root_text.size() + items_size(scan, 0, scan.size()) +
                (with_warnings ? warnings_size(scan) : 2));
    append_head(out, scan, root_text);
    append_literal(out, R"(,"items":)");
    append_items(out, scan, 0, scan.size());
    append_literal(out, R"(,"warnings":)");
    if (with_warnings) append_warnings(out, scan);
    else append_literal(out, "[]");
    out.push_back('}');
    return out;
}

std::string scan_summary_json(const ScanData& scan, std::size_t limit) {
    const std::string root_text = path_to_text(scan.root_path.native());
    const std::size_t end = std::min(scan.size(), limit);
    std::string out;
    out.reserve(64 + scan.scan_id.size() + root_text.size() + warnings_size(scan) + items_size(scan, 0, end));
    append_head(out, scan, root_text);
    append_literal(out, R"(,"warnings":)");
    append_warnings(out, scan);
    append_literal(out, R"(,"items":)");
    append_items(out, scan, 0, end);
    out.push_back('}');
    return out;
}

std::string item_page_json(const ScanData& scan, std::uint64_t offset, std::size_t limit) {
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(offset, scan.size()));
    const std::size_t end = first + std::min(limit, scan.size() - first);
    std::string out;
    out.reserve(32 + items_size(scan, first, end));
    append_literal(out, R"({"offset":)");
    append_number(out, offset);
    append_literal(out, R"(,"items":)");
    append_items(out, scan, first, end);
    out.push_back('}');
    return out;
}

}  // namespace glimmerdeck
