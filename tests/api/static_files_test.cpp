// The web app's files, served from inside the executable.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

using namespace test_support;

namespace {

// Fixture sharing one server process and the root page across the whole suite. Every test is
// skipped when that page lacks the app's mount point.
class StaticFiles : public ::testing::Test {
protected:
    // Starts the server once and stores the body of "/" in page. asset() searches this text for
    // the hashed file names, so it must be filled before any test runs.
    static void SetUpTestSuite() {
        server = ServerProcess::start();
        page = send_request(server->port(), "GET", "/").body;
    }
    // Resetting the pointer runs the ServerProcess destructor, which kills and reaps the child.
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        // A build without the web app serves a page without this element. Skipping then keeps
        // every test below from failing on assets that do not exist.
        if (page.find("<div id=\"app\"></div>") == std::string::npos) GTEST_SKIP() << "built without the web app";
    }

    // Returns the first path in the page that matches /assets/index-<letters, digits, _ or
    // ->.<extension>, for example "/assets/index-AbC_1.js". It throws when there is none, which
    // fails the calling test.
    static std::string asset(const char* extension) {
        std::smatch match;
        const std::regex pattern(std::string("/assets/index-[A-Za-z0-9_-]+\\.") + extension);
        if (!std::regex_search(page, match, pattern)) throw std::runtime_error("no asset in the page");
        return match.str();
    }
    // Each call opens a fresh connection through send_request, with the given headers written
    // after the Host line.
    static HttpResponse get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) {
        return send_request(server->port(), "GET", target, headers);
    }
    // Checks the shape of a served file: status 200, content-type then cache-control as the first
    // two header names, and none of the validator or range headers. The ASSERT_GE returns from
    // this helper early, so the two index lookups below stay in range.
    static void expect_file(const HttpResponse& response, const char* content_type, const char* cache) {
        EXPECT_EQ(response.status, 200u);
        ASSERT_GE(response.headers.size(), 2u);
        EXPECT_EQ(response.header_names()[0], "content-type");
        EXPECT_EQ(response.header_names()[1], "cache-control");
        EXPECT_EQ(response.header("content-type"), content_type);
        EXPECT_EQ(response.header("cache-control"), cache);
        for (const char* absent : {"etag", "last-modified", "content-encoding", "content-range"})
            EXPECT_FALSE(response.header(absent).has_value()) << absent;
    }

    static inline std::unique_ptr<ServerProcess> server;
    static inline std::string page;
};

// Cache rule expected only for hashed asset names: one year in seconds, marked immutable.
constexpr const char* immutable = "public, max-age=31536000, immutable";

TEST_F(StaticFiles, StoredFilesCarryTheirTypeAndCacheRule) {
    // Repeated leading slashes and a query string still reach the stored file. asset() runs here,
    // so the page must already name both a js and a css file.
    const std::tuple<std::string, const char*, const char*> cases[] = {
        {"/", "text/html", "no-cache"},
        {"/index.html", "text/html", "no-cache"},
        {"///index.html", "text/html", "no-cache"},
        {"//favicon.svg", "image/svg+xml", "no-cache"},
        {"/icons.svg", "image/svg+xml", "no-cache"},
        {asset("js"), "text/javascript", immutable},
        {asset("css"), "text/css", immutable},
        {"/?view=1", "text/html", "no-cache"},
    };
    // SCOPED_TRACE tags every failure inside expect_file with the target that caused it.
    for (const auto& [target, type, cache] : cases) {
        SCOPED_TRACE(target);
        expect_file(get(target), type, cache);
    }
    // Compares the body length of one request with the content-length header of a second request
    // for the same asset.
    EXPECT_EQ(get(asset("js")).body.size(), std::stoul(*get(asset("js")).header("content-length")));
}

// Targets that match no stored file get the page itself, with a charset in its type, unlike the
// stored "/" copy.
TEST_F(StaticFiles, EveryOtherPathOpensThePage) {
    std::string capitalised = asset("js");
    // Turns "/assets/index-..." into "/ASSETS/index-...", so file lookup must be case-sensitive
    // for this to fall through to the page.
    capitalised.replace(1, 6, "ASSETS");
    for (const std::string& target : {std::string("/some/deep/link"), std::string("/Index.html"), capitalised,
                                      std::string("/favicon%2Esvg"), std::string("/apix"), std::string("/api")}) {
        SCOPED_TRACE(target);
        const HttpResponse response = get(target);
        expect_file(response, "text/html; charset=utf-8", "no-cache");
        EXPECT_EQ(response.body, page);
    }
    // A POST to a stored file still gets that file, with its plain "text/html" type.
    const HttpResponse posted = send_request(server->port(), "POST", "/index.html", {}, "x=1");
    expect_file(posted, "text/html", "no-cache");
    EXPECT_EQ(posted.body, page);
}

// Under "/api/", a path with no route gets a plain-text 404 instead of the page. This includes
// trailing-slash forms of real prefixes.
TEST_F(StaticFiles, UnknownApiPathsAreNotThePage) {
    for (const char* target : {"/api/nothing", "/api/scan/", "/api/browse/", "/api/media/x"}) {
        const HttpResponse response = get(target);
        EXPECT_EQ(response.status, 404u) << target;
        EXPECT_EQ(response.body, "API route not found");
        EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
    }
}

// Sends both If-None-Match and Range. The full file must still come back with 200, longer than the
// 10 bytes the range asked for.
TEST_F(StaticFiles, ConditionalAndRangeHeadersAreIgnored) {
    const HttpResponse response = get("/favicon.svg", {{"If-None-Match", "*"}, {"Range", "bytes=0-9"}});
    expect_file(response, "image/svg+xml", "no-cache");
    EXPECT_GT(response.body.size(), 10u);
}

TEST_F(StaticFiles, BackslashFindsTheFileButNotTheCacheRule) {
    std::string target = asset("js");
    // Index 7 is the slash after "/assets". The file is still found, but it gets no-cache instead
    // of the immutable rule.
    target[7] = '\\';  // "/assets\index-..."
    HttpConnection connection(server->port());
    connection.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const HttpResponse response = connection.receive();
    // A parser that rejects the target answers 400, which leaves nothing to check.
    if (response.status == 400) GTEST_SKIP() << "the HTTP parser refuses a backslash in the target";
    expect_file(response, "text/javascript", "no-cache");
}

}  // namespace
