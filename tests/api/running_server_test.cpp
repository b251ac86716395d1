// One running server: a second start hands its folder to the Glimmerdeck on the port; a port
// held by any other program keeps the bind error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"
#include "unprivileged_user.hpp"

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

namespace asio = boost::asio;

// "first" is the running server's own folder with one picture. "second" repeats the layout of a
// folder with a subfolder: 4 items with the subfolder, 3 at its own level.
struct Pictures {
    TempTree tree;
    Pictures() {
        tree.file("first/one.jpg");
        tree.file("second/a.jpg");
        tree.file("second/b.png");
        tree.file("second/c.mp4");
        tree.file("second/deeper/d.jpg");
    }
    // Paths are absolute so that the folder printed by the second start can be compared whatever
    // its working directory.
    std::string path(std::string_view relative) const { return (tree.root() / relative).string(); }
};

// add_port is switched off and --port is appended with the given number, so the launched process
// aims at an already-occupied port.
LaunchOptions second_start(std::uint16_t port, std::vector<std::string> args) {
    LaunchOptions options;
    options.add_port = false;
    options.args = std::move(args);
    options.args.insert(options.args.end(), {"--port", std::to_string(port)});
    return options;
}

// The exact standard error expected whenever the occupied port is not handed the folder.
std::string bind_error(std::uint16_t port) {
    return "Error: Failed to bind to 127.0.0.1:" + std::to_string(port) +
           ": Address already in use (os error 98). Try specifying a different port with --port <PORT>\n";
}

TEST(RunningServer, IdentifiesItself) {
    auto server = ServerProcess::start();
    const HttpResponse answer = send_request(server->port(), "GET", "/api/identity");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.header("content-type"), "application/json");
    EXPECT_EQ(answer.body, R"({"app":"glimmerdeck","version":"0.1.0"})");
}

TEST(RunningServer, SecondStartHandsOverItsFolder) {
    Pictures pictures;
    LaunchOptions first;
    // The running server is started on "first", so its initial scan holds one.jpg, which the last
    // check relies on.
    first.args = {"--dir", pictures.path("first")};
    auto server = ServerProcess::start(first);
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());

    struct Case {
        std::string path;
        std::string folder;
        int found;
        int start;
    };
    // A folder hands over all 4 items starting at 0. c.mp4 hands over its folder's 3 items
    // starting at 2. The path containing "./" and "deeper/.." must be normalised to second/b.png,
    // so the printed folder is plain "second" and the start is 1.
    for (const Case& c : {Case{pictures.path("second"), pictures.path("second"), 4, 0},
                          Case{pictures.path("second/c.mp4"), pictures.path("second"), 3, 2},
                          Case{pictures.path("second/./deeper/../b.png"), pictures.path("second"), 3, 1}}) {
        const ExitResult result = run_to_exit(second_start(server->port(), {c.path}));
        EXPECT_EQ(result.status, 0) << c.path << result.err;
        EXPECT_EQ(result.err, "");
        std::smatch link;
        // The printed link carries the new scan's id, captured by the 36-character group, followed
        // by the start index; the whole output must match, not just contain it.
        const std::regex expected("Glimmerdeck is already running at: " + base + "\nFound " + std::to_string(c.found) +
                                  " media items in " + c.folder + "\n Showing them at: " + base +
                                  "/#/s/([0-9a-f-]{36})/" + std::to_string(c.start) + "\n");
        ASSERT_TRUE(std::regex_match(result.out, link, expected)) << result.out;
        // The running server holds the new scan: the shown item streams from it.
        const std::string scan_id = link[1].str();
        // Streaming the start item under the captured id from the first server shows that the scan
        // was stored there.
        EXPECT_EQ(send_request(server->port(), "GET", "/api/media/" + scan_id + "/" + std::to_string(c.start)).status,
                  200u);
    }
    // The running server's own start-up scan is untouched.
    EXPECT_THAT(send_request(server->port(), "GET", "/api/scan/initial").body, HasSubstr("one.jpg"));
}

TEST(RunningServer, SecondStartWithoutFolderOpensTheRunningPage) {
    TempTree tree;
    const auto record = tree.root() / "opened.txt";
    // A fake xdg-open writes each of its arguments, each followed by '|', into opened.txt. It is
    // found first through the PATH set below.
    const auto opener = tree.file("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.string() + "'\n");
    // owner_all includes the execute bit, without which the script could not be run as xdg-open.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    auto server = ServerProcess::start();
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());

    LaunchOptions options = second_start(server->port(), {});
    // Opening the browser is allowed here, so the second start runs the fake opener instead of
    // skipping it.
    options.add_no_open = false;
    options.env = {{"PATH", (tree.root() / "bin").string() + ":/usr/bin:/bin"}};
    const ExitResult result = run_to_exit(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Glimmerdeck is already running at: " + base + "\n");
    std::string opened;
    // The record is written by a separate script, so it is polled every 10 ms for up to 300
    // rounds, about 3 s, until it has content.
    for (int i = 0; i < 300 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(record) >> opened;
    }
    // Exactly one argument was passed: the running server's root page with a trailing slash.
    EXPECT_EQ(opened, base + "/|");
}

TEST(RunningServer, HandedOverFolderOpensTheBrowserAtTheLink) {
    Pictures pictures;
    const auto record = pictures.tree.root() / "opened.txt";
    const auto opener =
        pictures.tree.file("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    auto server = ServerProcess::start();

    LaunchOptions options = second_start(server->port(), {pictures.path("second/b.png")});
    options.add_no_open = false;
    options.env = {{"PATH", (pictures.tree.root() / "bin").string() + ":/usr/bin:/bin"}};
    const ExitResult result = run_to_exit(options);
    ASSERT_EQ(result.status, 0) << result.err;
    // The link is everything after the last space of standard output, including its final newline.
    const std::string link = result.out.substr(result.out.rfind(' ') + 1);
    std::string opened;
    for (int i = 0; i < 300 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(record) >> opened;
    }
    // The newline is dropped from the link, and '|' is added, because the opener recorded the link
    // as its only argument.
    EXPECT_EQ(opened + "\n", link.substr(0, link.size() - 1) + "|\n");
    EXPECT_THAT(link, MatchesRegex(".*/#/s/[0-9a-f-]+/1\n"));
}

TEST(RunningServer, FolderTheRunningServerCannotScanIsAnError) {
    auto server = ServerProcess::start();
    // The second start passes the folder on, and the running server's scan failure makes it exit
    // with status 1 and the scan error.
    const ExitResult result = run_to_exit(second_start(server->port(), {"--dir", "/no/such/folder"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: Failed to scan directory: No such file or directory (os error 2)\n");
}

// A port held by a program that is not Glimmerdeck: silent, answering HTTP otherwise, or
// claiming another name.
class OtherProgram {
public:
    // Binding to port 0 takes a free port. The acceptor is non-blocking, so accept returns an
    // error when no client is waiting, and the loop can check stop_.
    explicit OtherProgram(std::string answer)
        : acceptor_(context_, {asio::ip::make_address("127.0.0.1"), 0}), answer_(std::move(answer)) {
        acceptor_.non_blocking(true);
        thread_ = std::thread([this] { serve(); });
    }
    // The flag is seen within one 5 ms pause of the accept loop, so join returns promptly.
    ~OtherProgram() {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    void serve() {
        // Accepted sockets are held until serve returns, so a client sees a connection that stays
        // open and is never closed or answered further.
        std::vector<asio::ip::tcp::socket> kept;
        while (!stop_) {
            boost::system::error_code error;
            asio::ip::tcp::socket socket = acceptor_.accept(error);
            if (error) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // An empty answer makes a silent program. Otherwise the canned reply is written once,
            // and a write error only lands in the error code.
            if (!answer_.empty()) asio::write(socket, asio::buffer(answer_), error);
            kept.push_back(std::move(socket));
        }
    }

    asio::io_context context_;
    asio::ip::tcp::acceptor acceptor_;
    std::string answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Builds a complete response whose Content-Length matches the body's byte count.
std::string http_answer(std::string_view status, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

TEST(RunningServer, PortHeldByAnotherProgramKeepsTheBindError) {
    Pictures pictures;
    // The impostors are: silent, 404, an identity naming another app, a body that is just the word
    // glimmerdeck, and a reply that is not HTTP. Each one must leave the bind error.
    for (const std::string& answer :
         {std::string(), http_answer("404 Not Found", "{}"), http_answer("200 OK", R"({"app":"other","version":"1"})"),
          http_answer("200 OK", "glimmerdeck"), std::string("not http at all\r\n\r\n")}) {
        OtherProgram other(answer);
        const ExitResult result = run_to_exit(second_start(other.port(), {pictures.path("second")}));
        EXPECT_EQ(result.status, 1) << answer;
        EXPECT_EQ(result.err, bind_error(other.port())) << answer;
    }
}

TEST(RunningServer, AnotherUsersServerIsNotHandedTheFolder) {
    const Unprivileged user = unprivileged_user();
    // Without a user to run as, the test is skipped; a server owned by another user must be
    // treated like any other program on the port.
    if (!user.run_as) GTEST_SKIP() << "needs root to start a server as another user";
    Pictures pictures;
    LaunchOptions first;
    first.run_as = user.run_as;
    auto server = ServerProcess::start(first);
    const ExitResult result = run_to_exit(second_start(server->port(), {pictures.path("second")}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, bind_error(server->port()));
}

}  // namespace
