// GET /api/scans/{scan_id} and /api/scans/{scan_id}/items: a stored session read in pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <string>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
using ::testing::StartsWith;

namespace {

namespace json = boost::json;

// Seven top-level files plus one in a subfolder: the tests expect a total of 8.
constexpr int file_count = 7;

class ScanPaging : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = std::make_unique<TempTree>();
        // i % 3 is zero for 3 and 6, so the files are img3.mp4 and img6.mp4; the other five are
        // .jpg.
        for (int i = 1; i <= file_count; ++i) tree->file("pics/img" + std::to_string(i) + (i % 3 ? ".jpg" : ".mp4"));
        // The quotes in the name test JSON escaping of item paths. The subfolder is reached
        // because the scan is recursive.
        tree->file("pics/sub/deep \"quoted\".png");
        server = ServerProcess::start();
    }
    static void TearDownTestSuite() {
        server.reset();
        tree.reset();
    }
    static std::uint16_t port() { return server->port(); }
    static HttpResponse get(const std::string& target) { return send_request(port(), "GET", target); }
    // Each call POSTs a fresh recursive scan, so it stores a new session and pushes older ones
    // toward eviction.
    static json::object scan() {
        const std::string body = R"({"path":)" + json_quote((tree->root() / "pics").string()) + R"(,"recursive":true})";
        const HttpResponse response = post_scan(port(), body);
        EXPECT_EQ(response.status, 200u) << response.body;
        return json::parse(response.body).as_object();
    }

    static inline std::unique_ptr<TempTree> tree;
    static inline std::unique_ptr<ServerProcess> server;
};

// The items [first, first + count) of a whole answer, as JSON text.
std::string slice(const json::object& whole, std::size_t first, std::size_t count) {
    const json::array& items = whole.at("items").as_array();
    json::array part;
    for (std::size_t i = first; i < items.size() && i < first + count; ++i) part.push_back(items[i]);
    return json::serialize(part);
}

TEST_F(ScanPaging, SummaryGivesTheSessionAndItsFirstPage) {
    const json::object whole = scan();
    const std::string id(whole.at("scan_id").as_string());
    // This fixes the summary's key order, and total 8 counts the nested file.
    const std::string head = R"({"scan_id":")" + id + R"(","root_path":)" + json::serialize(whole.at("root_path")) +
                             R"(,"total":8,"warnings":[],"items":)";
    const HttpResponse summary = get("/api/scans/" + id);
    ASSERT_EQ(summary.status, 200u) << summary.body;
    EXPECT_EQ(summary.header("content-type"), "application/json");
    // Without a limit, the summary's page holds all 8 items.
    EXPECT_EQ(summary.body, head + slice(whole, 0, 8) + "}");
    // Limits up to 1000 are accepted; anything past 8 is clipped. 1001 is refused in the next
    // test.
    for (const std::size_t limit : {0u, 1u, 3u, 8u, 1000u})
        EXPECT_EQ(get("/api/scans/" + id + "?limit=" + std::to_string(limit)).body, head + slice(whole, 0, limit) + "}")
            << limit;
}

TEST_F(ScanPaging, PagesAreSlicesOfTheWholeList) {
    const json::object whole = scan();
    const std::string id(whole.at("scan_id").as_string());
    struct Case {
        std::string query;
        std::size_t offset, count;
    };
    // The cases cover these rules: a missing limit means 200, the order of parameters does not
    // matter, unknown parameters are ignored, and the largest 64-bit offset is accepted and echoed
    // back.
    const Case cases[] = {
        {"", 0, 200},           {"?offset=0&limit=3", 0, 3},   {"?offset=3&limit=3", 3, 3},
        {"?offset=6&limit=3", 6, 3}, {"?limit=2&offset=7", 7, 2}, {"?offset=8", 8, 200},
        {"?offset=18446744073709551615", 18446744073709551615u, 200}, {"?offset=2&limit=0", 2, 0},
        {"?offset=1&other=x&limit=1", 1, 1},
    };
    for (const Case& c : cases) {
        const HttpResponse page = get("/api/scans/" + id + "/items" + c.query);
        ASSERT_EQ(page.status, 200u) << c.query << ": " << page.body;
        EXPECT_EQ(page.body, R"({"offset":)" + std::to_string(c.offset) + R"(,"items":)" +
                                 (c.offset >= 8 ? "[]" : slice(whole, c.offset, c.count)) + "}")
            << c.query;
    }
}

TEST_F(ScanPaging, BadNumbersAreRefusedInPlainText) {
    const std::string id(scan().at("scan_id").as_string());
    // Each query is malformed: a negative or non-numeric value, an empty or absent value, a limit
    // over 1000, a fraction, an encoded '+', a repeated key, a number wider than 64 bits, or a
    // broken percent escape.
    for (const std::string query : {"offset=-1", "offset=abc", "offset=", "offset", "limit=1001", "limit=1.5",
                                    "limit=%2B3", "offset=1&offset=2", "limit=99999999999999999999999",
                                    "offset=18446744073709551616", "limit=%zz"}) {
        for (const std::string path : {"/api/scans/" + id + "/items?", "/api/scans/" + id + "?"}) {
            // Queries with offset are sent only to the items route.
            if (query.starts_with("offset") && !path.ends_with("items?")) continue;
            const HttpResponse response = get(path + query);
            EXPECT_EQ(response.status, 400u) << path << query;
            EXPECT_THAT(response.body, StartsWith("Failed to deserialize query string: ")) << path << query;
            // Bad query strings get plain text, unlike the JSON error bodies of missing sessions.
            EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
        }
    }
}

// This server was started without --dir, so no "initial" session exists. A non-UUID id like "nope"
// gets the same message as an unknown UUID.
TEST_F(ScanPaging, UnknownSessionsAreNotFound) {
    const std::pair<std::string, std::string> cases[] = {
        {"/api/scans/0f8b3c1e-1111-4222-8333-444455556666", R"({"error":"Scan session not found or expired"})"},
        {"/api/scans/nope/items?offset=0", R"({"error":"Scan session not found or expired"})"},
        {"/api/scans/initial", R"({"error":"No active initial scan"})"},
        {"/api/scans/initial/items", R"({"error":"No active initial scan"})"},
    };
    for (const auto& [target, body] : cases) {
        const HttpResponse response = get(target);
        EXPECT_EQ(response.status, 404u) << target;
        EXPECT_EQ(response.body, body) << target;
    }
}

TEST_F(ScanPaging, SessionDroppedByTheLimitIsNotFound) {
    const std::string first(scan().at("scan_id").as_string());
    // `first` is never read again, so it is the least recently used of nine and the eighth new
    // scan evicts it.
    for (int i = 0; i < 8; ++i) scan();  // the server keeps eight besides "initial"
    for (const std::string target : {"/api/scans/" + first, "/api/scans/" + first + "/items?offset=0&limit=5"}) {
        const HttpResponse response = get(target);
        EXPECT_EQ(response.status, 404u) << target;
        EXPECT_EQ(response.body, R"({"error":"Scan session not found or expired"})");
    }
}

// --dir makes the server scan at start-up and store the result under "initial". Its pages must
// match the full list from /api/scan/initial.
TEST(InitialScanPaging, ReadsTheStartUpSessionLikeAnyOther) {
    TempTree tree;
    for (int i = 0; i < 5; ++i) tree.file("p" + std::to_string(i) + ".jpg");
    LaunchOptions options;
    options.args = {"--dir", tree.root().string()};
    auto server = ServerProcess::start(options);
    const json::object whole = json::parse(send_request(server->port(), "GET", "/api/scan/initial").body).as_object();
    const HttpResponse summary = send_request(server->port(), "GET", "/api/scans/initial?limit=2");
    ASSERT_EQ(summary.status, 200u);
    EXPECT_EQ(summary.body, R"({"scan_id":"initial","root_path":)" + json_quote(tree.root().string()) +
                                R"(,"total":5,"warnings":[],"items":)" + slice(whole, 0, 2) + "}");
    // Offset 4 of 5 items leaves exactly one item.
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scans/initial/items?offset=4").body,
              R"({"offset":4,"items":)" + slice(whole, 4, 1) + "}");
}

}  // namespace
