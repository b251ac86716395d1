// POST /api/scan and GET /api/scan/initial through the real binary.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <regex>
#include <set>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// boost::json::parse throws on a body that is not JSON, which fails the calling test.
boost::json::value json_of(const HttpResponse& response) { return boost::json::parse(response.body); }

// The whole suite shares one tree and one server. That server is started with no folder, which is
// what NoInitialSessionWithoutAStartingFolder relies on.
class ScanEndpoint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = std::make_unique<TempTree>();
        // pics holds three media files, the non-media notes.txt and the subfolder picture
        // sub/deep.png; empty is a folder with nothing in it.
        tree->file("pics/img10.jpg");
        tree->file("pics/img2.jpg");
        tree->file("pics/clip.MP4");
        tree->file("pics/notes.txt");
        tree->file("pics/sub/deep.png");
        tree->folder("empty");
        server = ServerProcess::start();
    }
    // The server is stopped before its tree is removed.
    static void TearDownTestSuite() {
        server.reset();
        tree.reset();
    }
    static std::uint16_t port() { return server->port(); }
    static std::string path(const char* relative) { return (tree->root() / relative).string(); }

    static inline std::unique_ptr<TempTree> tree;
    static inline std::unique_ptr<ServerProcess> server;
};

TEST_F(ScanEndpoint, OneLevelScanIsANewSessionInNaturalOrder) {
    // "recursive" is left out, so only the folder's own level is scanned and sub/deep.png is
    // absent: 3 items.
    const HttpResponse response = post_scan(port(), R"({"path":)" + json_quote(path("pics")) + "}");
    ASSERT_EQ(response.status, 200u) << response.body;
    EXPECT_EQ(response.header("content-type"), "application/json");
    const auto body = json_of(response).as_object();
    const std::string scan_id(body.at("scan_id").as_string());
    // The id must have the form of a version-4 UUID: a '4' starts the third group and one of 8, 9,
    // a or b starts the fourth.
    EXPECT_TRUE(std::regex_match(scan_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << scan_id;
    EXPECT_EQ(body.at("root_path").as_string(), path("pics"));
    EXPECT_EQ(body.at("total").as_int64(), 3);
    const auto& items = body.at("items").as_array();
    ASSERT_EQ(items.size(), 3u);
    // Natural order compares digit runs by value, so img2 precedes img10, and clip.MP4 sorts
    // first. The extension is reported lowercase, "mp4", as the check below shows.
    const char* names[] = {"clip.MP4", "img2.jpg", "img10.jpg"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Item ids are the positions 0 to n-1 in this order.
        EXPECT_EQ(items[i].at("id").as_int64(), static_cast<std::int64_t>(i));
        EXPECT_EQ(items[i].at("name").as_string(), names[i]);
    }
    EXPECT_EQ(items[0].at("kind").as_string(), "video");
    EXPECT_EQ(items[0].at("extension").as_string(), "mp4");
    EXPECT_TRUE(body.at("warnings").as_array().empty());
}

TEST_F(ScanEndpoint, EveryScanGetsItsOwnSession) {
    std::set<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const HttpResponse response =
            post_scan(port(), R"({"path":)" + json_quote(path("pics")) + R"(,"recursive":true})");
        ASSERT_EQ(response.status, 200u);
        const auto body = json_of(response).as_object();
        EXPECT_EQ(body.at("total").as_int64(), 4);
        EXPECT_EQ(body.at("items").as_array().back().at("relative_path").as_string(), "sub/deep.png");
        ids.insert(std::string(body.at("scan_id").as_string()));
    }
    // Three identical requests give three distinct scan ids, so no session is reused.
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(ScanEndpoint, EmptyFolderIsASuccessWithEmptyLists) {
    const HttpResponse response = post_scan(port(), R"({"path":)" + json_quote(path("empty")) + R"(,"recursive":true})");
    ASSERT_EQ(response.status, 200u);
    // The expected text fixes the field order: total, items, warnings.
    EXPECT_THAT(response.body, HasSubstr(R"(,"total":0,"items":[],"warnings":[]})"));
}

TEST_F(ScanEndpoint, FailedScansAreApiErrors) {
    // A file, a missing path and an empty path string all fail as scans with status 400 and a JSON
    // body; the empty path fails like a missing one.
    const std::pair<std::string, std::string> cases[] = {
        {path("pics/img2.jpg"), R"({"error":"Failed to scan directory: Path is not a directory"})"},
        {path("missing"), R"json({"error":"Failed to scan directory: No such file or directory (os error 2)"})json"},
        {"", R"json({"error":"Failed to scan directory: No such file or directory (os error 2)"})json"},
    };
    for (const auto& [folder, body] : cases) {
        const HttpResponse response = post_scan(port(), R"({"path":)" + json_quote(folder) + "}");
        EXPECT_EQ(response.status, 400u) << folder;
        EXPECT_EQ(response.body, body);
        EXPECT_EQ(response.header("content-type"), "application/json");
    }
}

TEST_F(ScanEndpoint, UndecodableRequestsAreRefusedInPlainText) {
    const std::string good = R"({"path":)" + json_quote(path("pics")) + "}";
    struct Case {
        std::optional<std::string> content_type;
        std::string body;
        unsigned status;
        std::string starts;
    };
    // A missing or non-JSON Content-Type gives 415. Parameters and a "+json" subtype are accepted.
    // 2*1024*1024+1 = 2097153 bytes of spaces is one byte over the limit and gives 413.
    const Case cases[] = {
        {std::nullopt, good, 415, "Expected request with `Content-Type: application/json`"},
        {"text/plain", good, 415, "Expected request with `Content-Type: application/json`"},
        {"application/json; charset=utf-8", good, 200, ""},
        {"application/vnd.api+json", good, 200, ""},
        {"application/json", "{", 400, "Failed to parse the request body as JSON: EOF while parsing"},
        {"application/json", good + " x", 400, "Failed to parse the request body as JSON: trailing characters"},
        {"application/json", R"({"path":5})", 422, "Failed to deserialize the JSON body into the target type: path: invalid type"},
        {"application/json", R"({"recursive":true})", 422,
         "Failed to deserialize the JSON body into the target type: missing field `path`"},
        {"application/json", std::string(2 * 1024 * 1024 + 1, ' '), 413,
         "Failed to buffer the request body: length limit exceeded"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> headers;
        if (c.content_type) headers.emplace_back("Content-Type", *c.content_type);
        const HttpResponse response = send_request(port(), "POST", "/api/scan", headers, c.body);
        EXPECT_EQ(response.status, c.status) << c.body.substr(0, 30);
        // Only refusals are checked for their message prefix and plain-text type; the accepted
        // cases leave "starts" empty.
        if (c.status != 200) {
            EXPECT_THAT(response.body, StartsWith(c.starts));
            EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
        }
    }
}

TEST_F(ScanEndpoint, NoInitialSessionWithoutAStartingFolder) {
    const HttpResponse response = send_request(port(), "GET", "/api/scan/initial");
    EXPECT_EQ(response.status, 404u);
    EXPECT_EQ(response.body, R"({"error":"No active initial scan"})");
}

TEST(InitialScan, IsTheStartUpListingForTheWholeRun) {
    TempTree tree;
    tree.file("a.jpg");
    tree.file("sub/b.gif");
    LaunchOptions options;
    options.working_directory = tree.root().string();
    // --dir "." is given relative to the tree root, and the check below expects root_path to be
    // that absolute root.
    options.args = {"--dir", "."};
    auto server = ServerProcess::start(options);
    const HttpResponse first = send_request(server->port(), "GET", "/api/scan/initial");
    ASSERT_EQ(first.status, 200u);
    EXPECT_EQ(first.body,
              R"({"scan_id":"initial","root_path":)" + json_quote(tree.root().string()) +
                  R"(,"total":2,"items":[{"id":0,"name":"a.jpg","relative_path":"a.jpg","kind":"image","extension":"jpg"},)"
                  R"({"id":1,"name":"b.gif","relative_path":"sub/b.gif","kind":"image","extension":"gif"}],"warnings":[]})");
    // A file added after start-up does not change the listing, so the initial scan is fixed when
    // the server starts.
    tree.file("c.jpg");
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scan/initial").body, first.body);
}

}  // namespace
