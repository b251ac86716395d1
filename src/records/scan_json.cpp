// Scan answers written straight from the session's compact list into one reserved buffer.

#include "records/scan_json.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "records/json_writer.hpp"
#include "os/huge_pages.hpp"
#include "os/path_text.hpp"
#include "os/side_by_side.hpp"

namespace glimmerdeck {

namespace {

// Below this many items a helper thread costs more than it saves.
constexpr std::size_t items_worth_a_thread = 16384;

void append_literal(std::string& out, std::string_view text) { out.append(text); }

// Twenty chars hold the largest 64-bit value, 18446744073709551615, so to_chars cannot run out of
// room.
void append_number(std::string& out, std::uint64_t number) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// This must give the same length that to_chars writes, because the sizes are summed before the
// buffer is written into: 0 gives 1, 9 gives 1, 10 gives 2.
std::size_t digit_count(std::uint64_t number) {
    std::size_t count = 1;
    for (; number >= 10; number /= 10) ++count;
    return count;
}

char* write_literal(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// These literals are shared by item_size and write_item, so the counted bytes and the written
// bytes stay the same.
constexpr std::string_view item_start = R"({"id":)";
constexpr std::string_view name_key = R"(,"name":)";
constexpr std::string_view path_key = R"(,"relative_path":)";
constexpr std::string_view end_of_item = "\"}";

// The key already opens the extension's quote, and end_of_item closes it together with the object.
constexpr std::string_view kind_and_extension_key(MediaKind kind) {
    return kind == MediaKind::video ? R"(,"kind":"video","extension":")" : R"(,"kind":"image","extension":")";
}

// {"id":…,"name":…,"relative_path":…,"kind":…,"extension":…}, sized first, then written. When
// the session says that no text needs an escape, the texts are copied as they are.
template <bool plain>
std::size_t item_size(const ScannedItem& item) {
    // The plain form counts 4 for the two pairs of quotes that write_plain_string adds. Otherwise
    // json_string_size gives the escaped length.
    const std::size_t texts = plain ? item.name.size() + item.relative_path.size() + 4
                                    : json_string_size(item.name) + json_string_size(item.relative_path);
    // Example, plain: id 7, video, name "a.mp4" at "x/a.mp4", extension "mp4" gives 6 + 1 + 8 + 17
    // + (5 + 7 + 4) + 29 + 3 + 2 = 82 bytes.
    return item_start.size() + digit_count(item.id) + name_key.size() + path_key.size() + texts +
           kind_and_extension_key(item.kind).size() + item.extension.size() + end_of_item.size();
}

char* write_plain_string(char* out, std::string_view text) {
    *out++ = '"';
    out = write_literal(out, text);
    *out++ = '"';
    return out;
}

template <bool plain>
char* write_item(char* out, const ScannedItem& item) {
    const auto write_string = plain ? write_plain_string : write_json_string;
    out = write_literal(out, item_start);
    // The bound of 20 is enough for any 64-bit id, and the room was counted by digit_count.
    out = std::to_chars(out, out + 20, item.id).ptr;
    out = write_literal(out, name_key);
    out = write_string(out, item.name);
    out = write_literal(out, path_key);
    out = write_string(out, item.relative_path);
    out = write_literal(out, kind_and_extension_key(item.kind));
    out = write_literal(out, item.extension);
    return write_literal(out, end_of_item);
}

// Bytes of items [first, end), a comma before each but the very first of the list.
template <bool plain>
std::size_t items_size(const ScanData& scan, std::size_t first, std::size_t end, bool first_of_list) {
    // One comma goes between items: three items that start the list need 2 commas. A range that
    // does not start the list puts a comma before each of its items, which joins it to the half
    // before it.
    std::size_t size = end - first - (first_of_list && end > first ? 1 : 0);
    for (std::size_t i = first; i < end; ++i) size += item_size<plain>(scan.item(i));
    return size;
}

std::size_t items_size(const ScanData& scan, std::size_t first, std::size_t end, bool first_of_list) {
    return scan.plain_texts() ? items_size<true>(scan, first, end, first_of_list)
                              : items_size<false>(scan, first, end, first_of_list);
}

template <bool plain>
char* write_items(char* out, const ScanData& scan, std::size_t first, std::size_t end, bool first_of_list) {
    for (std::size_t i = first; i < end; ++i) {
        // The second half's first item gets its comma here, which links it to the last item of the
        // first half.
        if (i != first || !first_of_list) *out++ = ',';
        out = write_item<plain>(out, scan.item(i));
    }
    return out;
}

char* write_items(char* out, const ScanData& scan, std::size_t first, std::size_t end, bool first_of_list) {
    return scan.plain_texts() ? write_items<true>(out, scan, first, end, first_of_list)
                              : write_items<false>(out, scan, first, end, first_of_list);
}

// Items [first, end) as a JSON array, sized before they are written. A long list is sized and
// written in two halves side by side, each straight into its place in the answer.
class ItemsArray {
public:
    // middle_ splits the range in half: 0..40000 gives middle 20000. split_ is true only from
    // 16384 items up. middle_ equals first_ only for zero or one item, and then the second half
    // starts the list.
    ItemsArray(const ScanData& scan, std::size_t first, std::size_t end)
        : scan_(scan), first_(first), middle_(first + (end - first) / 2), end_(end),
          split_(end - first >= items_worth_a_thread) {
        run_side_by_side(
            split_, [&] { first_half_ = items_size(scan_, first_, middle_, true); },
            [&] { second_half_ = items_size(scan_, middle_, end_, middle_ == first_); });
    }

    std::size_t size() const { return 2 + first_half_ + second_half_; }

    // The string is grown to its exact final size and written in place. The second half starts at
    // opening + 1 + first_half_, so each counted size must match the bytes written, or the halves
    // overlap or leave gaps.
    void append_to(std::string& out) const {
        const std::size_t start = out.size();
        out.resize(start + size());
        char* const opening = out.data() + start;
        *opening = '[';
        run_side_by_side(
            split_, [&] { write_items(opening + 1, scan_, first_, middle_, true); },
            [&] { write_items(opening + 1 + first_half_, scan_, middle_, end_, middle_ == first_); });
        // The closing bracket lands on the last byte of the resized area, right after the second
        // half.
        out.back() = ']';
    }

private:
    const ScanData& scan_;
    std::size_t first_, middle_, end_;
    bool split_;
    std::size_t first_half_ = 0, second_half_ = 0;
};

void append_warnings(std::string& out, const ScanData& scan) {
    out.push_back('[');
    for (std::size_t i = 0; i < scan.warnings.size(); ++i) {
        if (i != 0) out.push_back(',');
        append_json_string(out, scan.warnings[i]);
    }
    out.push_back(']');
}

// Two bytes for the brackets, then each warning's escaped size plus one for a comma, which is one
// more than the commas written.
std::size_t warnings_size(const ScanData& scan) {
    std::size_t size = 2;
    for (const std::string& warning : scan.warnings) size += json_string_size(warning) + 1;
    return size;
}

// Room for the head, one item list and the warnings, so that the answer is never moved.
std::size_t answer_room(const ScanData& scan, const std::string& root_text, const ItemsArray& items) {
    // 96 bytes cover the fixed keys, their punctuation and the up to 20 digits of the total.
    constexpr std::size_t keys_and_total = 96;
    return keys_and_total + json_string_size(scan.scan_id) + json_string_size(root_text) + items.size() +
           warnings_size(scan);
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

// root_text is made once, so the room that is counted and the text that is written agree.
std::string scan_answer_json(const ScanData& scan, bool with_warnings) {
    const std::string root_text = path_to_text(scan.root_path.native());
    const ItemsArray items(scan, 0, scan.size());
    std::string out;
    // Reserving answer_room before any append lets the resize in append_to stay within capacity.
    reserve_huge(out, answer_room(scan, root_text, items));
    append_head(out, scan, root_text);
    append_literal(out, R"(,"items":)");
    items.append_to(out);
    append_literal(out, R"(,"warnings":)");
    // Without warnings, [] is written, but their room is still reserved by answer_room.
    if (with_warnings) append_warnings(out, scan);
    else append_literal(out, "[]");
    out.push_back('}');
    return out;
}

std::string scan_summary_json(const ScanData& scan, std::size_t limit) {
    const std::string root_text = path_to_text(scan.root_path.native());
    // The page is capped at limit, so a scan of 50 items with limit 200 lists all 50, while
    // "total" still counts every item.
    const ItemsArray items(scan, 0, std::min(scan.size(), limit));
    std::string out;
    reserve_huge(out, answer_room(scan, root_text, items));
    append_head(out, scan, root_text);
    append_literal(out, R"(,"warnings":)");
    append_warnings(out, scan);
    append_literal(out, R"(,"items":)");
    items.append_to(out);
    out.push_back('}');
    return out;
}

std::string item_page_json(const ScanData& scan, std::uint64_t offset, std::size_t limit) {
    // The offset is clamped to the size, but the requested value is still echoed. With 500 items,
    // offset 450 and limit 200 give items 450..499, and offset 900 gives an empty array.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(offset, scan.size()));
    const ItemsArray items(scan, first, first + std::min(limit, scan.size() - first));
    std::string out;
    // 48 bytes cover {"offset":, up to 20 digits, ,"items": and the closing brace.
    reserve_huge(out, 48 + items.size());
    append_literal(out, R"({"offset":)");
    append_number(out, offset);
    append_literal(out, R"(,"items":)");
    items.append_to(out);
    out.push_back('}');
    return out;
}

}  // namespace glimmerdeck
