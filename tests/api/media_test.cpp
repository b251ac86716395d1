// The media endpoint against the real server: every answer with its headers, ranges and refusals.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"
#include "unprivileged_user.hpp"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using Headers = std::vector<std::pair<std::string, std::string>>;

// 1000 bytes in which every position holds a different pattern, so a wrong offset shows.
std::string thousand_bytes() {
    std::string content(1000, '\0');
    // Every byte is a printable character from '!' to '~'. Since 7 and 94 share no factor, i * 7 %
    // 94 repeats only every 94 bytes, and the i / 94 term shifts each later block by one more. A
    // slice taken at a wrong offset, even one off by 94, therefore does not match.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('!' + (i * 7 + i / 94) % 94);
    return content;
}

std::string error_text(const HttpResponse& response) {
    // Parses the body as JSON; boost::json throws if the body is not an object holding a string
    // "error".
    return std::string(boost::json::parse(response.body).as_object().at("error").as_string());
}

void expect_api_error(const HttpResponse& response, unsigned status, std::string_view prefix) {
    // Only a prefix of the message is compared, because some messages end with details of the
    // operating system error after the colon.
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.header("content-type"), "application/json");
    EXPECT_TRUE(error_text(response).starts_with(prefix)) << response.body;
}

// The handler's own headers open the response, in this order; the shared layers may only append.
void expect_headers_in_order(const HttpResponse& response, const Headers& expected) {
    // A failed ASSERT here ends only this helper. Values are read by index from response.headers,
    // so they line up with names only for the first expected.size() headers.
    const auto names = response.header_names();
    ASSERT_GE(response.headers.size(), expected.size()) << "got " << testing::PrintToString(names);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(names[i], expected[i].first) << "header " << i << " of " << testing::PrintToString(names);
        EXPECT_EQ(response.headers[i].second, expected[i].second) << expected[i].first;
    }
    // None of these names may appear anywhere in the answer, and each expected name must appear
    // exactly once, even among the appended headers.
    for (const char* banned : {"cache-control", "etag", "last-modified", "content-disposition"})
        EXPECT_EQ(std::count(names.begin(), names.end(), banned), 0) << banned;
    for (const auto& [name, value] : expected)
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << " sent more than once";
}

// video selects item 0 and empty selects item 1.
enum class Item { video, empty };

struct MediaCase {
    std::string label;
    Item item;
    std::string method;
    std::optional<std::string> range;
    unsigned status;
    Headers headers;
    // The expected body is the slice of thousand_bytes starting at body_first with body_length
    // bytes. The defaults of 0 mean an empty body, as for HEAD, 416 answers and the empty file.
    std::size_t body_first = 0;
    std::size_t body_length = 0;
};

// gtest prints a failing row by its label rather than by the struct's raw bytes.
void PrintTo(const MediaCase& c, std::ostream* out) { *out << c.label; }

// One server for the read-only cases: a 1000-byte video (item 0) and an empty picture (item 1).
class MediaResponses : public ::testing::TestWithParam<MediaCase> {
protected:
    static void SetUpTestSuite() {
        tree_ = std::make_unique<TempTree>();
        // a.mp4 sorts before empty.png, which makes the video item 0 and the empty picture item 1.
        tree_->file("pics/a.mp4", thousand_bytes());
        tree_->file("pics/empty.png", "");
        LaunchOptions options;
        options.args = {"--dir", (tree_->root() / "pics").string()};
        server_ = ServerProcess::start(options);
    }
    static void TearDownTestSuite() {
        server_.reset();
        tree_.reset();
    }
    static inline std::unique_ptr<TempTree> tree_;
    static inline std::unique_ptr<ServerProcess> server_;
};

Headers whole(std::string type, std::string size) {
    // The header set and order of a full 200 answer.
    return {{"content-type", std::move(type)}, {"content-length", std::move(size)}, {"accept-ranges", "bytes"}};
}
Headers partial(std::string first, std::string last, std::string length) {
    // The total in content-range is fixed at 1000, so these headers only fit the video.
    return {{"content-type", "video/mp4"},
            {"content-length", std::move(length)},
            {"content-range", "bytes " + first + "-" + last + "/1000"},
            {"accept-ranges", "bytes"}};
}
// A 416 lists only content-range with "*" and the file size; anything after it comes from the
// shared layers.
Headers refused(std::string size) { return {{"content-range", "bytes */" + size}}; }

TEST_P(MediaResponses, AnswerWithTheHeadersAndBytesOfTheRow) {
    const MediaCase& c = GetParam();
    Headers request_headers;
    if (c.range) request_headers.emplace_back("Range", *c.range);
    const auto target = c.item == Item::video ? "/api/media/initial/0" : "/api/media/initial/1";
    const auto response = send_request(server_->port(), c.method, target, request_headers);
    EXPECT_EQ(response.status, c.status);
    expect_headers_in_order(response, c.headers);
    // HEAD always expects an empty body. Comparing sizes first gives a short message when the
    // lengths differ.
    const std::string expected_body = c.method == "HEAD" ? "" : thousand_bytes().substr(c.body_first, c.body_length);
    EXPECT_EQ(response.body.size(), expected_body.size());
    EXPECT_TRUE(response.body == expected_body) << "body differs";
}

INSTANTIATE_TEST_SUITE_P(Rows, MediaResponses, ::testing::Values(
    MediaCase{"whole", Item::video, "GET", std::nullopt, 200, whole("video/mp4", "1000"), 0, 1000},
    MediaCase{"whole_head", Item::video, "HEAD", std::nullopt, 200, whole("video/mp4", "1000")},
    MediaCase{"open_range", Item::video, "GET", "bytes=0-", 206, partial("0", "999", "1000"), 0, 1000},
    MediaCase{"one_byte", Item::video, "GET", "bytes=0-0", 206, partial("0", "0", "1"), 0, 1},
    MediaCase{"end_clamped", Item::video, "GET", "bytes=500-99999", 206, partial("500", "999", "500"), 500, 500},
    MediaCase{"middle", Item::video, "GET", "bytes=123-456", 206, partial("123", "456", "334"), 123, 334},
    MediaCase{"suffix", Item::video, "GET", "bytes=-200", 206, partial("800", "999", "200"), 800, 200},
    MediaCase{"suffix_longer_than_file", Item::video, "GET", "bytes=-5000", 206, partial("0", "999", "1000"), 0, 1000},
    MediaCase{"first_of_several", Item::video, "GET", "bytes=0-99, 200-299", 206, partial("0", "99", "100"), 0, 100},
    MediaCase{"spaces_and_tabs_around", Item::video, "GET", " \tbytes=10-20\t ", 206, partial("10", "20", "11"), 10, 11},
    MediaCase{"plus_signs", Item::video, "GET", "bytes=+10-+20", 206, partial("10", "20", "11"), 10, 11},
    MediaCase{"partial_head", Item::video, "HEAD", "bytes=0-9", 206, partial("0", "9", "10")},
    MediaCase{"suffix_zero", Item::video, "GET", "bytes=-0", 416, refused("1000")},
    MediaCase{"start_at_size", Item::video, "GET", "bytes=1000-", 416, refused("1000")},
    MediaCase{"reversed", Item::video, "GET", "bytes=5-3", 416, refused("1000")},
    MediaCase{"capital_unit", Item::video, "GET", "Bytes=10-20", 416, refused("1000")},
    MediaCase{"space_before_equals", Item::video, "GET", "bytes =10-20", 416, refused("1000")},
    MediaCase{"other_unit", Item::video, "GET", "items=10-20", 416, refused("1000")},
    MediaCase{"empty_value", Item::video, "GET", "", 416, refused("1000")},
    MediaCase{"inner_spaces", Item::video, "GET", "bytes=10 - 20", 416, refused("1000")},
    MediaCase{"three_numbers", Item::video, "GET", "bytes=1-2-3", 416, refused("1000")},
    MediaCase{"overflow", Item::video, "GET", "bytes=0-18446744073709551616", 416, refused("1000")},
    MediaCase{"refused_head", Item::video, "HEAD", "bytes=1000-", 416, refused("1000")},
    MediaCase{"byte_above_126_ignored", Item::video, "GET", "bytes=0-9\xE9", 200, whole("video/mp4", "1000"), 0, 1000},
    MediaCase{"zero_bytes_whole", Item::empty, "GET", std::nullopt, 200, whole("image/png", "0")},
    MediaCase{"zero_bytes_whole_head", Item::empty, "HEAD", std::nullopt, 200, whole("image/png", "0")},
    MediaCase{"zero_bytes_open_range", Item::empty, "GET", "bytes=0-", 416, refused("0")},
    MediaCase{"zero_bytes_malformed_range", Item::empty, "GET", "items=x", 416, refused("0")},
    MediaCase{"zero_bytes_range_head", Item::empty, "HEAD", "bytes=0-0", 416, refused("0")},
    MediaCase{"zero_bytes_byte_above_126_ignored", Item::empty, "GET", "bytes=0-\xFF", 200, whole("image/png", "0")}),
    [](const testing::TestParamInfo<MediaCase>& row) { return row.param.label; });

TEST_F(MediaResponses, HeadSendsNoBodyBytesOnAKeptAliveConnection) {
    // Two HEAD answers, one without a range and one with, are read off a single kept-alive
    // connection before a GET on the same connection. Bytes 990-999 are the last 10 of the file.
    HttpConnection connection(server_->port());
    for (const char* range : {"", "Range: bytes=0-9\r\n"}) {
        connection.send(std::string("HEAD /api/media/initial/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n") + range + "\r\n");
        EXPECT_EQ(connection.receive(true).header("content-type"), "video/mp4");
    }
    // Stray body bytes after a HEAD answer would be read as the start of this response.
    connection.send(request_text("GET", "/api/media/initial/0", {{"Range", "bytes=990-999"}}));
    const auto response = connection.receive();
    EXPECT_EQ(response.status, 206u);
    EXPECT_EQ(response.body, thousand_bytes().substr(990));
}

TEST_F(MediaResponses, UnknownSessionsAndItemsAreRefused) {
    const std::uint16_t port = server_->port();
    // Only items 0 and 1 exist. The largest 64-bit id still answers 404, not 400, so it is parsed
    // as a number and then looked up. An id made of letters is refused as an invalid URL in plain
    // text, not as JSON.
    expect_api_error(send_request(port, "GET", "/api/media/initial/2"), 404, "Item ID not found");
    expect_api_error(send_request(port, "GET", "/api/media/initial/18446744073709551615"), 404, "Item ID not found");
    expect_api_error(send_request(port, "GET", "/api/media/nope/0"), 404, "Scan session not found or expired");
    // An encoded slash stays inside the one segment: the route matches and the session is unknown.
    expect_api_error(send_request(port, "GET", "/api/media/ini%2Ftial/0"), 404, "Scan session not found or expired");
    EXPECT_EQ(send_request(port, "HEAD", "/api/media/nope/0").status, 404u);

    const auto letters = send_request(port, "GET", "/api/media/initial/abc");
    EXPECT_EQ(letters.status, 400u);
    EXPECT_TRUE(letters.body.starts_with("Invalid URL: ")) << letters.body;
}

// Other sites must not be able to embed or measure the user's pictures.
TEST_F(MediaResponses, OnlyTheServersOwnPagesMayEmbedMedia) {
    // Covers a 200, a 206, a HEAD and a 416 (5000 is past the 1000-byte file), and then a 404.
    // Each must carry the same-origin resource policy.
    const std::pair<const char*, Headers> cases[] = {
        {"GET", {}}, {"GET", {{"Range", "bytes=0-9"}}}, {"HEAD", {}}, {"GET", {{"Range", "bytes=5000-"}}},
    };
    for (const auto& [method, headers] : cases) {
        const auto response = send_request(server_->port(), method, "/api/media/initial/0", headers);
        EXPECT_EQ(response.header("cross-origin-resource-policy"), "same-origin") << method << " " << response.status;
    }
    EXPECT_EQ(send_request(server_->port(), "GET", "/api/media/nope/0").header("cross-origin-resource-policy"),
              "same-origin");
}

TEST_F(MediaResponses, PercentEncodedSessionIdIsDecoded) {
    // %69 is the escape for 'i', so the session id becomes "initial" and item 0 is served.
    EXPECT_EQ(send_request(server_->port(), "GET", "/api/media/%69nitial/0").status, 200u);
}

// Files that change after the scan: each test scans its own tree.
class MediaAfterScan : public ::testing::Test {
protected:
    void start(LaunchOptions options = {}) {
        // Replaces any args the caller set, so callers pass only other options such as run_as.
        options.args = {"--dir", pics().string()};
        server_ = ServerProcess::start(std::move(options));
    }
    // The pictures sit under x/ so that a sibling folder x/pics2 and a file further up can serve
    // as link targets.
    fs::path pics() const { return tree_.root() / "x" / "pics"; }
    HttpResponse get(std::string_view target) { return send_request(server_->port(), "GET", target); }

    // server_ is declared after tree_, so it is destroyed first and the server stops before the
    // tree is deleted.
    TempTree tree_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(MediaAfterScan, DeletedFileIsGone) {
    tree_.file("x/pics/a.jpg");
    start();
    fs::remove(pics() / "a.jpg");
    // The file is removed after the scan, so the item still exists but the file does not.
    expect_api_error(get("/api/media/initial/0"), 404, "File no longer exists on disk");
}

TEST_F(MediaAfterScan, LinksAreFollowedOnlyWhileTheyStayInsideTheScannedFolder) {
    tree_.file("x/pics/a.jpg");
    tree_.file("x/pics/b.jpg");
    tree_.file("x/pics/c.jpg");
    tree_.file("x/pics/inside/real.jpg", "inside");
    tree_.file("x/pics2/sibling.jpg", "sibling");
    tree_.file("elsewhere.jpg", "elsewhere");
    start();
    // The scanner skips links, so real files are scanned and swapped for links afterwards.
    const auto swap_for_link = [&](const char* name, const fs::path& target) {
        fs::remove(pics() / name);
        fs::create_symlink(target, pics() / name);
    };
    // a.jpg points two levels up to the tree's root and b.jpg into the sibling folder; both must
    // be refused with 403. c.jpg points into a subfolder of pics and is served. Refusing b.jpg
    // shows containment is not judged by the text of the path alone.
    swap_for_link("a.jpg", "../../elsewhere.jpg");
    swap_for_link("b.jpg", "../pics2/sibling.jpg");  // shares the text prefix ".../x/pics"
    swap_for_link("c.jpg", "inside/real.jpg");

    expect_api_error(get("/api/media/initial/0"), 403, "Access outside scanned directory");
    expect_api_error(get("/api/media/initial/1"), 403, "Access outside scanned directory");
    const auto inside = get("/api/media/initial/2");
    EXPECT_EQ(inside.status, 200u);
    EXPECT_EQ(inside.body, "inside");
}

TEST_F(MediaAfterScan, SomethingThatIsNoFileCannotBeOpened) {
    tree_.file("x/pics/a.mp4");
    start();
    fs::remove(pics() / "a.mp4");
    // A folder now stands where the scanned file was, so opening it as a file fails.
    fs::create_directory(pics() / "a.mp4");
    expect_api_error(get("/api/media/initial/0"), 404, "Cannot open file: ");
}

TEST_F(MediaAfterScan, FileWithoutReadPermissionCannotBeOpened) {
    // Runs the server as another user, because a privileged process can read a file whatever its
    // permission bits are. open_for_everyone lets that user reach the tree, and the permissions
    // are taken away only after the scan. Error 13 is the system's "permission denied" code.
    const Unprivileged user = unprivileged_user();
    if (!user.possible) GTEST_SKIP() << "cannot test permissions: " << user.why_not;
    open_for_everyone(tree_.root());
    tree_.file("x/pics/a.jpg");
    LaunchOptions options;
    options.run_as = user.run_as;
    start(options);
    fs::permissions(pics() / "a.jpg", fs::perms::none);
    const auto response = get("/api/media/initial/0");
    expect_api_error(response, 404, "Cannot open file: ");
    EXPECT_NE(error_text(response).find("(os error 13)"), std::string::npos) << response.body;
}

TEST_F(MediaAfterScan, SessionsOfLaterScansAreServedToo) {
    tree_.file("x/pics/a.jpg", "first");
    tree_.file("y/b.jpg", "second");
    start();
    // A second scan adds its own session under a new scan_id, and the "initial" session must still
    // be served alongside it.
    const auto scan = post_scan(server_->port(), R"({"path":)" + json_quote((tree_.root() / "y").string()) + "}");
    ASSERT_EQ(scan.status, 200u) << scan.body;
    const std::string scan_id(boost::json::parse(scan.body).as_object().at("scan_id").as_string());
    EXPECT_EQ(get("/api/media/" + scan_id + "/0").body, "second");
    EXPECT_EQ(get("/api/media/initial/0").body, "first");
}

TEST_F(MediaAfterScan, ClientsLeavingMidDownloadDoNotTakeTheServerDown) {
    // A 32 MiB body is far more than a socket buffers, so the server is still writing when each
    // client leaves. The 300 ms pause gives those writes time to fail before the next request.
    tree_.file("x/pics/big.mp4", std::string(32 * 1024 * 1024, 'v'));
    start();
    for (int client = 0; client < 4; ++client) {
        HttpConnection connection(server_->port());
        connection.send(request_text("GET", "/api/media/initial/0"));
        // Leaves with most of the body unread; the server is still writing into a reset socket.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    HttpResponse response;
    // If send_request throws here, the server is treated as gone.
    ASSERT_NO_THROW(response = send_request(server_->port(), "GET", "/api/media/initial/0", {{"Range", "bytes=0-3"}}))
        << "the server is gone (a write into a reset connection must not end the process)";
    EXPECT_EQ(response.status, 206u);
    EXPECT_EQ(response.body, "vvvv");
}

TEST_F(MediaAfterScan, EveryAnswerLetsGoOfTheSessionLock) {
    tree_.file("x/pics/a.jpg");
    tree_.file("x/pics/b.jpg");
    tree_.file("x/pics/c.jpg");
    tree_.file("elsewhere.jpg");
    start();
    // The requests cover a served file, a deleted file, a link out of the folder, an unknown item
    // and an unknown session, so every kind of answer has run before the scan.
    fs::remove(pics() / "b.jpg");
    fs::remove(pics() / "c.jpg");
    fs::create_symlink("../../elsewhere.jpg", pics() / "c.jpg");
    for (const char* target : {"/api/media/initial/0", "/api/media/initial/1", "/api/media/initial/2",
                               "/api/media/initial/3", "/api/media/nope/0"})
        (void)get(target);
    // Storing a new session needs the write side; a read lock left behind would block it forever.
    auto scan = std::async(std::launch::async, [&] {
        return post_scan(server_->port(), R"({"path":)" + json_quote(pics().string()) + "}").status;
    });
    // On timeout the server is stopped first so the blocked scan request can end; the future from
    // std::async waits for its task when destroyed.
    if (scan.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        server_.reset();
        FAIL() << "the scan never got the session store";
    }
    EXPECT_EQ(scan.get(), 200u);
}

}  // namespace
