// A stored session's answers: the whole list equals the API record's writing byte for byte,
// and the summary and pages are its slices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/models.hpp"
#include "records/scan_json.hpp"
#include "records/scan_session.hpp"

namespace glimmerdeck {
namespace {

// text is the UTF-8 relative path; invalid bytes become U+FFFD, as in the third row. native is the
// path's bytes on disk, name is its last component, and extension indexes media_extensions.
struct Row {
    std::string text, native, name;
    std::uint8_t extension;
};

// jpg = 0, png = 2, mp4 = 7 in media_extensions.
const std::vector<Row> rows = {
    {"a \"q\\\".jpg", "a \"q\\\".jpg", "a \"q\\\".jpg", 0},
    {"b/\xC3\xA9t\xC3\xA9.MP4", "b/\xC3\xA9t\xC3\xA9.MP4", "\xC3\xA9t\xC3\xA9.MP4", 7},
    {"c\xEF\xBF\xBD/in\x01.png", "c\xFE/in\x01.png", "in\x01.png", 2},
    {"d.jpg", "d.jpg", "d.jpg", 0},
};

ScanData session() {
    // The root contains a quote, so the root path and the warning must both be escaped when
    // written.
    ScanData scan("0f8b3c1e-1111-4222-8333-444455556666", "/home/ann/Pict\"ures");
    scan.reserve(rows.size(), 0);
    // add receives only the name's byte length. item(1).name, checked below, is the matching tail
    // of the text.
    for (const Row& row : rows) scan.add(row.text, row.native, row.name.size(), row.extension);
    scan.warnings = {"Error reading path: IO error for operation on /home/ann/Pict\"ures/x: Permission denied (os error 13)"};
    return scan;
}

// The same session (or items [first, first + count) of it) written through the API record, as
// the scan answer always was.
ScanResponse as_record(const ScanData& scan, bool with_warnings, std::size_t first = 0, std::size_t count = ~0u) {
    ScanResponse response{scan.scan_id, scan.root_path.native(), scan.size(), {}, {}};
    for (std::size_t i = first; i < scan.size() && i - first < count; ++i) {
        const ScannedItem item = scan.item(i);
        response.items.push_back({item.id, std::string(item.name), std::string(item.relative_path), item.kind,
                                  std::string(item.extension)});
    }
    if (with_warnings) response.warnings = scan.warnings;
    return response;
}

// Returns the JSON array written after "items": (8 characters), up to the ,"warnings" that follows
// it.
std::string items_of(const std::string& answer) {
    const auto start = answer.find(R"("items":)") + 8;
    return answer.substr(start, answer.find(R"(,"warnings")", start) - start);
}

TEST(ScanSession, KeepsTextsNativePathsKindsAndExtensions) {
    const ScanData scan = session();
    ASSERT_EQ(scan.size(), rows.size());
    const ScannedItem video = scan.item(1);
    EXPECT_EQ(video.id, 1u);
    EXPECT_EQ(video.name, "\xC3\xA9t\xC3\xA9.MP4");
    EXPECT_EQ(video.kind, MediaKind::video);
    EXPECT_EQ(video.extension, "mp4");
    // relative_path is the UTF-8 text, while path() joins the root with the native bytes. It still
    // names the file that is really on disk.
    EXPECT_EQ(scan.item(2).relative_path, "c\xEF\xBF\xBD/in\x01.png");
    EXPECT_EQ(scan.path(2), "/home/ann/Pict\"ures/c\xFE/in\x01.png");
    EXPECT_EQ(scan.path(3), "/home/ann/Pict\"ures/d.jpg");
}

TEST(ScanJson, WholeAnswerIsTheRecordsWriting) {
    const ScanData scan = session();
    for (const bool with_warnings : {true, false})
        EXPECT_EQ(scan_answer_json(scan, with_warnings), to_json(as_record(scan, with_warnings))) << with_warnings;
    const ScanData empty("s", "/");
    // An empty scan still writes an empty items array and an empty warnings array.
    EXPECT_EQ(scan_answer_json(empty, true), R"({"scan_id":"s","root_path":"/","total":0,"items":[],"warnings":[]})");
}

// Long lists are written in two halves at once, and texts without escapes are copied as they
// are: both ways must give the record's writing too.
TEST(ScanJson, LongListsWithAndWithoutEscapesAreTheRecordsWriting) {
    for (const bool escapes : {false, true}) {
        ScanData scan("id", "/photos");
        scan.reserve(20001, 0);
        for (std::size_t i = 0; i < 20001; ++i) {
            // Only item 15000 gets a quote and a tab. This separates the plain-text path from the
            // escaping path while both lists stay long.
            const std::string name = "IMG_" + std::to_string(i) + (escapes && i == 15000 ? "\"\t.jpg" : ".jpg");
            const std::string text = "album " + std::to_string(i / 1000) + "/" + name;
            scan.add(text, text, name.size(), i % 3 == 0 ? 7 : 0);
        }
        EXPECT_EQ(scan.plain_texts(), !escapes);
        EXPECT_EQ(scan_answer_json(scan, true), to_json(as_record(scan, true))) << escapes;
    }
    // The session's texts contain quotes and a control byte, so they are not plain.
    EXPECT_FALSE(session().plain_texts());
}

TEST(ScanJson, SummaryAndPagesAreSlicesOfTheWholeList) {
    const ScanData scan = session();
    const std::string whole = to_json(as_record(scan, true));
    const auto slice = [&](std::size_t first, std::size_t count) {
        return items_of(to_json(as_record(scan, false, first, count)));
    };
    const std::string head = whole.substr(0, whole.find(R"(,"items")"));
    // From ,"warnings": up to, but not including, the closing '}' of the whole answer.
    const std::string warnings = whole.substr(whole.find(R"(,"warnings":)"), whole.size() - 1 - whole.find(R"(,"warnings":)"));
    for (const std::size_t limit : {0u, 1u, 4u, 1000u})
        EXPECT_EQ(scan_summary_json(scan, limit), head + warnings + R"(,"items":)" + slice(0, limit) + "}") << limit;
    struct Case {
        std::uint64_t offset;
        std::size_t limit;
    };
    // The offset is echoed back unchanged. Any offset at or past the end, up to the u64 maximum,
    // gives [], and a limit of 0 gives an empty slice.
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{3, 5}, Case{4, 1}, Case{99, 3}, Case{~0ull, 1000}, Case{2, 0}})
        EXPECT_EQ(item_page_json(scan, c.offset, c.limit),
                  R"({"offset":)" + std::to_string(c.offset) + R"(,"items":)" +
                      (c.offset >= rows.size() ? "[]" : slice(c.offset, c.limit)) + "}")
            << c.offset << " " << c.limit;
}

}  // namespace
}  // namespace glimmerdeck
