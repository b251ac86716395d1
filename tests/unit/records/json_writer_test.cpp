// JSON string escaping and the writer's output.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "records/json_writer.hpp"
#include "records/models.hpp"
#include "printable_bytes.hpp"

namespace glimmerdeck {
namespace {

// Returns only what append_json_string adds to an empty string, quotes included.
std::string as_json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

struct EscapeCase {
    std::string input;
    std::string expected;
};

// gtest prints each parameter through this, so cases holding control or non-ASCII bytes show as
// escapes in test names and failures.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << '"' << printable(c.input) << '"'; }

class JsonStringEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringEscape, EscapesOnlyQuotesBackslashesAndControls) {
    EXPECT_EQ(as_json_string(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonStringEscape, ::testing::Values(
    EscapeCase{"", R"("")"},
    EscapeCase{"plain", R"("plain")"},
    EscapeCase{"say \"hi\"", R"("say \"hi\"")"},
    EscapeCase{"C:\\Photos", R"("C:\\Photos")"},
    EscapeCase{"\b\t\n\f\r", R"("\b\t\n\f\r")"},
    EscapeCase{std::string("\0", 1), R"("\u0000")"},
    EscapeCase{"\x01\x0b\x1b\x1f", R"("\u0001\u000b\u001b\u001f")"},
    EscapeCase{"\x7f", "\"\x7f\""},                          // DEL is not a control of the escape set
    EscapeCase{"/a/b", R"("/a/b")"},                         // solidus stays raw
    EscapeCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x9E", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x9E\""},
    EscapeCase{"a\"\n\\z", R"("a\"\n\\z")"}));               // escapes between raw runs

// Each call returns the writer so that calls chain; commas must appear between siblings at every
// depth, including after an empty object or array, and never before the first sibling.
TEST(JsonWriter, SeparatesMembersAndElementsAtEveryLevel) {
    std::string out;
    JsonWriter writer(out);
    writer.begin_object()
        .key("a").unsigned_integer(0)
        .key("b").begin_array().boolean(true).boolean(false).null().begin_object().end_object().begin_array()
        .end_array().end_array()
        .key("c").begin_object().key("d").string("x").key("e").unsigned_integer(18446744073709551615u).end_object()
        .key("f").optional_string(std::nullopt)
        .key("g").optional_string(std::string("y"))
        .end_object();
    // The largest 64-bit unsigned value, 18446744073709551615, is written in full.
    EXPECT_EQ(out, R"({"a":0,"b":[true,false,null,{},[]],"c":{"d":"x","e":18446744073709551615},"f":null,"g":"y"})");
}

// The writer adds after the existing prefix instead of replacing the buffer.
TEST(JsonWriter, AppendsToWhatTheBufferHolds) {
    std::string out = "prefix ";
    JsonWriter(out).begin_array().string("a").end_array();
    EXPECT_EQ(out, R"(prefix ["a"])");
}

TEST(MediaKindText, NamesBothKinds) {
    EXPECT_EQ(media_kind_text(MediaKind::image), "image");
    EXPECT_EQ(media_kind_text(MediaKind::video), "video");
}

// The names carry quotes and UTF-8; the quotes come out escaped and the UTF-8 bytes raw.
TEST(ScanResponseJson, WritesKeysInDeclaredOrder) {
    ScanResponse response{
        .scan_id = "initial",
        .root_path = "/home/ann/Pictures",
        .total = 2,
        .items = {{0, "a \"b\".jpg", "x/a \"b\".jpg", MediaKind::image, "jpg"},
                  {1, "\xC3\xA9t\xC3\xA9.mp4", "\xC3\xA9t\xC3\xA9.mp4", MediaKind::video, "mp4"}},
        .warnings = {"Error reading path: /home/ann/Pictures/locked"},
    };
    // Keys follow the struct's declared order, and MediaKind is written as its text.
    EXPECT_EQ(to_json(response),
              R"({"scan_id":"initial","root_path":"/home/ann/Pictures","total":2,"items":[)"
              R"({"id":0,"name":"a \"b\".jpg","relative_path":"x/a \"b\".jpg","kind":"image","extension":"jpg"},)"
              "{\"id\":1,\"name\":\"\xC3\xA9t\xC3\xA9.mp4\",\"relative_path\":\"\xC3\xA9t\xC3\xA9.mp4\","
              R"("kind":"video","extension":"mp4"}],)"
              R"("warnings":["Error reading path: /home/ann/Pictures/locked"]})");
}

TEST(ScanResponseJson, EmptyScanHasEmptyLists) {
    // Empty item and warning lists still appear, each written as [].
    ScanResponse response{.scan_id = "s", .root_path = "/r", .total = 0, .items = {}, .warnings = {}};
    EXPECT_EQ(to_json(response), R"({"scan_id":"s","root_path":"/r","total":0,"items":[],"warnings":[]})");
}

TEST(ScanResponseJson, EmptyExtensionIsAnEmptyString) {
    ScanResponse response{.scan_id = "s", .root_path = "/", .total = 1, .items = {{0, "x", "x", MediaKind::image, ""}}, .warnings = {}};
    // An empty extension is written as a quoted empty string, not left out and not written as
    // null.
    EXPECT_NE(to_json(response).find(R"("extension":"")"), std::string::npos);
}

TEST(BrowseResponseJson, WritesParentAndBothLists) {
    BrowseResponse response{
        .current = "/home/ann",
        .parent = "/home",
        .roots = {{"Home", "/home/ann"}, {"/", "/"}},
        .subdirectories = {{"Pictures", "/home/ann/Pictures"}},
    };
    // Each root and each subdirectory becomes an object with name first, then path.
    EXPECT_EQ(to_json(response),
              R"({"current":"/home/ann","parent":"/home","roots":[{"name":"Home","path":"/home/ann"},)"
              R"({"name":"/","path":"/"}],"subdirectories":[{"name":"Pictures","path":"/home/ann/Pictures"}]})");
}

TEST(BrowseResponseJson, RootListingWritesParentAsNull) {
    // A parent of nullopt is written as null, and the key is kept.
    BrowseResponse response{.current = "/", .parent = std::nullopt, .roots = {}, .subdirectories = {}};
    EXPECT_EQ(to_json(response), R"({"current":"/","parent":null,"roots":[],"subdirectories":[]})");
}

TEST(ApiErrorJson, HoldsOnlyTheMessage) {
    // The message's quotes and newline are escaped like those in any other string.
    EXPECT_EQ(to_json(ApiError("Invalid path: \"x\"\n")), R"({"error":"Invalid path: \"x\"\n"})");
}

}  // namespace
}  // namespace glimmerdeck
