// The access token of a server listening beyond loopback, over real sockets through 127.0.0.1.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <boost/json/parse.hpp>

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;
using Headers = std::vector<std::pair<std::string, std::string>>;

// At least as long as a token the server accepts; the cases in UnusableFixedTokenIsAUsageError
// show that "short" and 300 characters are both refused.
constexpr std::string_view fixed_token = "living-room-tv-0123456789";

// The first group of the first match of `pattern` in `text`.
std::string first_capture(const std::string& text, const std::string& pattern) {
    std::smatch match;
    // A missing match records a test failure but does not stop the test; the function then returns
    // an empty string.
    EXPECT_TRUE(std::regex_search(text, match, std::regex(pattern))) << pattern << " in " << text;
    return match.size() > 1 ? match[1].str() : "";
}

class AccessToken : public ::testing::Test {
protected:
    // Starts on 0.0.0.0 sharing the tree's pics folder; `token` sets GLIMMERDECK_TOKEN.
    void start(std::optional<std::string> token = std::nullopt, std::vector<std::string> extra_args = {}) {
        // clip.mp4 is 1000 bytes of 'v', so any byte range of it can be predicted; the ranged
        // request below expects media index 0 to be this file.
        tree_.file("pics/one.jpg", "a picture");
        tree_.file("pics/clip.mp4", std::string(1000, 'v'));
        runtime_dir_ = tree_.root();  // private to this user, as a runtime folder must be
        LaunchOptions options;
        options.args = {"--host", "0.0.0.0", "--dir", (tree_.root() / "pics").string()};
        options.args.insert(options.args.end(), extra_args.begin(), extra_args.end());
        // A nullopt token leaves GLIMMERDECK_TOKEN unset, so the server makes its own token.
        options.env = {{"XDG_RUNTIME_DIR", runtime_dir_.string()}, {"GLIMMERDECK_TOKEN", token}};
        server_ = ServerProcess::start(options);
        server_->wait_out(".token\n");  // the banner's last line
        token_ = first_capture(server_->out(), R"(http://127\.0\.0\.1:\d+/\?token=([A-Za-z0-9._~-]+))");
    }
    HttpResponse get(std::string_view target, Headers headers = {}) {
        return send_request(server_->port(), "GET", target, headers);
    }
    // The cookie name carries the port, e.g. port 8123 gives "glimmerdeck-8123=<token>".
    Headers with_cookie() const { return {{"Cookie", "glimmerdeck-" + std::to_string(server_->port()) + "=" + token_}}; }

    TempTree tree_;
    fs::path runtime_dir_;
    std::unique_ptr<ServerProcess> server_;
    std::string token_;
};

std::string api_error(const HttpResponse& response) {
    return std::string(boost::json::parse(response.body).as_object().at("error").as_string());
}

struct Route {
    std::string method;
    std::string target;
    std::optional<std::string> body;
};

// The server has a token, but no request below sends one in any form.
TEST_F(AccessToken, EveryRouteIsRefusedWithoutIt) {
    start();
    const Route routes[] = {
        {"GET", "/", {}},
        {"GET", "/index.html", {}},
        {"GET", "/favicon.svg", {}},
        {"GET", "/some/page", {}},
        {"POST", "/", {}},
        {"GET", "/api/browse", {}},
        {"GET", "/api/browse?path=/etc", {}},
        {"POST", "/api/scan", R"({"path":"/"})"},
        {"GET", "/api/scan", {}},
        {"GET", "/api/scan/initial", {}},
        {"GET", "/api/media/initial/0", {}},
        {"HEAD", "/api/media/initial/0", {}},
        {"GET", "/api/image/initial/0/thumb", {}},
        {"DELETE", "/api/scan", {}},
        {"GET", "/api/nothing-here", {}},
    };
    for (const Route& route : routes) {
        const Headers headers = route.body ? Headers{{"Content-Type", "application/json"}} : Headers{};
        // A new connection for each route keeps one refusal from affecting the next.
        HttpConnection connection(server_->port());
        connection.send(request_text(route.method, route.target, headers, route.body));
        // A HEAD answer has no body, so the client must not wait for one.
        const HttpResponse response = connection.receive(route.method == "HEAD");
        EXPECT_EQ(response.status, 401u) << route.method << " " << route.target;
        EXPECT_EQ(response.header("cache-control"), "no-store") << route.target;
        // HEAD answers are only checked for status and caching, since they have no body to
        // inspect.
        if (route.method == "HEAD") continue;
        // API routes answer with a JSON error and every other path answers with an HTML page, and
        // both point the user to the console.
        if (route.target.starts_with("/api/")) {
            EXPECT_EQ(response.header("content-type"), "application/json") << route.target;
            EXPECT_THAT(api_error(response), HasSubstr("console")) << route.target;
        } else {
            EXPECT_EQ(response.header("content-type"), "text/html; charset=utf-8") << route.target;
            EXPECT_THAT(response.body, HasSubstr("console")) << route.target;
        }
    }
}

TEST_F(AccessToken, WrongTokensAreRefused) {
    start(std::string(fixed_token));
    const std::string port = std::to_string(server_->port());
    std::string upper(fixed_token);
    // The upper-case copy shows that the comparison is case-sensitive.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The near misses are the upper-cased token, one extra character, a trailing encoded space, an
    // empty token, the first character dropped, and 10 KiB of 'a'.
    const std::string wrong[] = {upper, std::string(fixed_token) + "x", std::string(fixed_token) + "%20", "",
                                 std::string(fixed_token).substr(1), std::string(10 * 1024, 'a')};
    for (const std::string& token : wrong) {
        // Only the first 40 characters go into failure messages, so the 10 KiB case stays
        // readable.
        const std::string shown = token.substr(0, 40);
        // Each wrong token is tried in all four places a token is read: the page link, an API
        // query, the port-named cookie and a bearer header.
        EXPECT_EQ(get("/?token=" + token).status, 401u) << shown;
        EXPECT_EQ(get("/api/scan/initial?token=" + token).status, 401u) << shown;
        EXPECT_EQ(get("/api/scan/initial", {{"Cookie", "glimmerdeck-" + port + "=" + token}}).status, 401u) << shown;
        EXPECT_EQ(get("/api/scan/initial", {{"Authorization", "Bearer " + token}}).status, 401u) << shown;
    }
}

TEST_F(AccessToken, TheLinkGivesTheCookieThatOpensEverything) {
    start(std::string(fixed_token));
    EXPECT_EQ(token_, fixed_token);

    // A correct link answers with a 303 to "/", so the token does not stay in the address, and
    // sets a cookie that only this origin's requests send.
    const HttpResponse link = get("/?token=" + token_);
    EXPECT_EQ(link.status, 303u);
    EXPECT_EQ(link.header("location"), "/");
    const std::string cookie = link.header("set-cookie").value_or("");
    EXPECT_EQ(cookie, "glimmerdeck-" + std::to_string(server_->port()) + "=" + token_ +
                          "; Path=/; HttpOnly; SameSite=Strict");

    const Headers headers = with_cookie();
    const HttpResponse page = get("/", headers);
    EXPECT_EQ(page.status, 200u);
    EXPECT_THAT(page.body, HasSubstr("<!doctype html>"));
    const HttpResponse scan = get("/api/scan/initial", headers);
    EXPECT_EQ(scan.status, 200u) << scan.body;
    EXPECT_THAT(scan.body, HasSubstr("one.jpg"));
    const HttpResponse media = get("/api/media/initial/0", headers);
    EXPECT_EQ(media.status, 200u);
    // bytes=10-19 is inclusive, so 10 bytes come back, all 'v' because clip.mp4 holds nothing
    // else.
    Headers ranged = headers;
    ranged.emplace_back("Range", "bytes=10-19");
    const HttpResponse part = get("/api/media/initial/0", ranged);  // clip.mp4
    EXPECT_EQ(part.status, 206u);
    EXPECT_EQ(part.body, std::string(10, 'v'));
    // Scripts and tools may send the token as a bearer credential instead.
    EXPECT_EQ(get("/api/scan/initial", {{"Authorization", "Bearer " + token_}}).status, 200u);
}

TEST_F(AccessToken, EachStartMakesANewRandomToken) {
    start();
    const std::string first = token_;
    // 32 lowercase hex digits, that is 16 random bytes.
    EXPECT_THAT(first, ::testing::MatchesRegex("[0-9a-f]{32}"));
    // The first server is dropped before the second start; start() rewrites the same tree files.
    server_.reset();
    start();
    EXPECT_NE(token_, first);
}

TEST_F(AccessToken, TheTokenStaysOutOfTheLog) {
    tree_.file("pics/one.jpg");
    LaunchOptions options;
    options.args = {"--host", "0.0.0.0", "--root", tree_.root().string()};
    // Debug logging makes the server log each request, which is where a query token could leak.
    options.env = {{"GLIMMERDECK_LOG", "debug"}, {"XDG_RUNTIME_DIR", tree_.root().string()},
                   {"GLIMMERDECK_TOKEN", std::string(fixed_token)}};
    server_ = ServerProcess::start(options);
    server_->wait_out(".token\n");
    EXPECT_EQ(get("/?token=" + std::string(fixed_token)).status, 303u);
    // The wrong token begins with the real one, so the absence check below covers both requests.
    EXPECT_EQ(get("/?token=" + std::string(fixed_token) + "x").status, 401u);
    // Waiting for the redacted query text ensures the request log has been written before it is
    // read.
    const std::string log = server_->wait_out("token=[hidden]");
    // Only text after the banner's last "Token file" mention is checked, since the banner itself
    // is meant to show the token.
    const std::string after_banner = log.substr(log.rfind("Token file"));
    EXPECT_THAT(after_banner, HasSubstr("finished processing request"));
    EXPECT_THAT(after_banner, Not(HasSubstr(fixed_token)));
}

TEST_F(AccessToken, TokenFileIsPrivateAndGoesAwayAtExit) {
    start();
    // The file is named after the port, inside XDG_RUNTIME_DIR.
    const fs::path file = runtime_dir_ / ("glimmerdeck-" + std::to_string(server_->port()) + ".token");
    EXPECT_THAT(server_->out(), HasSubstr(file.string()));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // 0600 means only the owner may read or write the token file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, token_ + "\n");

    ::kill(server_->pid(), SIGTERM);
    // Removal happens at shutdown, so the file is polled every 20 ms for up to 5 seconds instead
    // of being checked once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fs::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(AccessToken, BannerListsLinksAndSharedFolders) {
    start();
    const std::string out = server_->out();
    EXPECT_THAT(out, HasSubstr(" Glimmerdeck is running at: http://0.0.0.0:"));
    // The shared folder is shown as its canonical path, so symlinks in the temporary root are
    // resolved.
    EXPECT_THAT(out, HasSubstr(" Only these folders can be browsed and shown:\n   " +
                               fs::canonical(tree_.root() / "pics").string() + "\n"));
    // Every link carries the same token; none names a loopback address except the local one.
    const std::regex link(R"(   (http://\S+)/\?token=(\S+)\n)");
    // Only links indented by three spaces and ending in "/?token=" are matched.
    for (std::sregex_iterator it(out.begin(), out.end(), link), end; it != end; ++it) {
        EXPECT_EQ((*it)[2], token_);
        EXPECT_THAT((*it)[1].str(), Not(HasSubstr("127.")));
    }
}

// The QR code's lines, drawn as a grey map: a full or half block is light, a space dark.
std::string qr_as_pgm(const std::string& out) {
    // Each text line holds two QR module rows, because a character cell is split into an upper and
    // a lower half.
    std::vector<std::string> rows;  // one per half line, '1' light
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Lines are skipped unless they contain only spaces and block characters; lines without a
        // full block are also skipped, so blank and prose lines are ignored.
        if (line.empty() || line.find_first_not_of(" \u2588\u2580\u2584") != std::string::npos) continue;
        if (line.find("\u2588") == std::string::npos) continue;
        std::string top, bottom;
        for (std::size_t i = 0; i < line.size();) {
            // A space is dark in both halves. Every block glyph is 3 bytes in UTF-8, so the index
            // then moves by 3.
            if (line[i] == ' ') { top += '0'; bottom += '0'; ++i; continue; }
            const std::string glyph = line.substr(i, 3);
            // The lower half block is dark on top and light below; the upper half block is the
            // reverse, and the full block is light in both halves.
            top += glyph == "\u2584" ? '0' : '1';
            bottom += glyph == "\u2580" ? '0' : '1';
            i += 3;
        }
        rows.push_back(top);
        rows.push_back(bottom);
    }
    if (rows.empty()) return {};
    // Each module becomes a 6x6 pixel square inside a 4-module dark border.
    constexpr std::size_t scale = 6, margin = 4;  // pixels per module, dark modules round it
    // For example, 33 columns give (33 + 8) * 6 = 246 pixels.
    const std::size_t width = (rows.front().size() + 2 * margin) * scale;
    const std::size_t height = (rows.size() + 2 * margin) * scale;
    // A binary PGM header: P5, the width and height, and a maximum grey value of 255.
    std::string image = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t row = y / scale, column = x / scale;
            const bool inside = row >= margin && row < rows.size() + margin && column >= margin &&
                                column < rows.front().size() + margin;
            // Rows shorter than the first are padded dark rather than read past their end.
            const bool light = inside && column - margin < rows[row - margin].size() && rows[row - margin][column - margin] == '1';
            image += light ? '\xff' : '\x00';
        }
    }
    return image;
}

TEST_F(AccessToken, QrCodeReadsAsTheFirstLink) {
    // The test is skipped unless zbarimg is on PATH.
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    start();
    const std::string out = server_->out();
    const std::string expected =
        first_capture(out, R"((?:link \(it holds the access token\):\n   |on this computer open:\n   )(\S+)\n)");

    const fs::path image = tree_.root() / "qr.pgm";
    std::ofstream(image, std::ios::binary) << qr_as_pgm(out);
    // --raw prints only the decoded text, followed by a newline, which is why the expected value
    // gets "\n".
    const std::string command = "zbarimg --quiet --raw " + image.string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string decoded;
    char buffer[512];
    while (const auto got = std::fread(buffer, 1, sizeof buffer, pipe)) decoded.append(buffer, got);
    ::pclose(pipe);
    EXPECT_EQ(decoded, expected + "\n");
}

TEST_F(AccessToken, UnusableFixedTokenIsAUsageError) {
    // Too short, containing spaces, and too long: each must end the program with exit status 2
    // before it serves.
    const std::string tokens[] = {"short", "has spaces in the token", std::string(300, 'a')};
    for (const std::string& token : tokens) {
        LaunchOptions options;
        options.args = {"--host", "0.0.0.0"};
        options.env = {{"GLIMMERDECK_TOKEN", token}};
        const ExitResult result = run_to_exit(options);
        EXPECT_EQ(result.status, 2) << token;
        EXPECT_THAT(result.err, HasSubstr("GLIMMERDECK_TOKEN cannot be used")) << token;
    }
}

TEST(LoopbackAccess, NeedsNoToken) {
    TempTree tree;
    tree.file("pics/one.jpg");
    LaunchOptions options;
    // Without --host, the server is reached over loopback and no request needs a token.
    options.args = {"--dir", (tree.root() / "pics").string()};
    options.env = {{"XDG_RUNTIME_DIR", tree.root().string()}};
    auto server = ServerProcess::start(options);
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scan/initial").status, 200u);
    EXPECT_EQ(send_request(server->port(), "GET", "/api/media/initial/0").status, 200u);
    EXPECT_EQ(send_request(server->port(), "GET", "/").status, 200u);
    EXPECT_EQ(send_request(server->port(), "GET", "/api/browse?path=/").status, 200u);
    // No token means no token line in the banner and no token file.
    EXPECT_THAT(server->out(), Not(HasSubstr("token")));
    EXPECT_FALSE(fs::exists(tree.root() / ("glimmerdeck-" + std::to_string(server->port()) + ".token")));
}

}  // namespace
