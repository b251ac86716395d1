// The command line, the console lines and the exit statuses of the real binary.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string rule(56, '=');

std::string banner(const std::string& url) {
    return rule + "\n Glimmerdeck is running at: " + url + "\n Press Ctrl+C to stop the server\n" + rule + "\n";
}

LaunchOptions plain(std::vector<std::string> args) {
    LaunchOptions options;
    options.args = std::move(args);
    options.add_port = false;
    options.add_no_open = false;
    return options;
}

TEST(CommandLine, HelpAndVersionExitWithZero) {
    const ExitResult help = run_to_exit(plain({"--help"}));
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"Single-binary picture and video slideshow app", "-p,--port", "Port to listen on", "3000",
                             "--host", "Host to bind to", "127.0.0.1", "-d,--dir",
                             "Initial directory to scan and display", "--no-open",
                             "Do not automatically open the default web browser", "-V,--version", "--allow-host"})
        EXPECT_THAT(help.out, HasSubstr(text));

    for (const char* flag : {"-V", "--version"}) {
        const ExitResult version = run_to_exit(plain({flag}));
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "glimmerdeck 0.1.0\n");
    }
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "70000"}, {"--port", "abc"}, {"--port", "-1"}, {"--port"},
        {"--bogus"},         {"stray-argument"}, {"--dir"},       {"-p", "65536"},
        {"--port", ""},      {"-p", ""},         {"--port", " "}, {"--port=", "--no-open"},
        // Only decimal digits make a port.
        {"--port", "0x50"},  {"--port", " 18313"}, {"--port", "18313 "}, {"--port", "+80"},
        {"--port", "1e3"},   {"-p", "0b101"},      {"--port", "\xef\xbc\x98\xef\xbc\x90"},
    };
    for (const auto& args : cases) {
        const ExitResult result = run_to_exit(plain(args));
        EXPECT_EQ(result.status, 2) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_THAT(result.out, Not(HasSubstr("Glimmerdeck is running")));
    }
}

TEST(CommandLine, HostMustBeAnAddressLiteral) {
    for (const char* host : {"localhost", "::1", "example.com", "127.0.0.1:80"}) {
        const ExitResult result = run_to_exit(plain({"--no-open", "--host", host}));
        EXPECT_EQ(result.status, 1) << host;
        EXPECT_EQ(result.err, "Error: AddrParseError(Socket)\n") << host;
        EXPECT_EQ(result.out, "");
    }
}

TEST(CommandLine, BusyPortIsABindError) {
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor taken(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const auto port = std::to_string(taken.local_endpoint().port());
    const ExitResult result = run_to_exit(plain({"--no-open", "--port", port}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: Failed to bind to 127.0.0.1:" + port +
                              ": Address already in use (os error 98). Try specifying a different port with --port <PORT>\n");
}

TEST(StartUp, PrintsTheBannerWithTheConfiguredAddress) {
    auto server = ServerProcess::start();
    EXPECT_EQ(server->out(), banner("http://127.0.0.1:" + std::to_string(server->port())));
    EXPECT_EQ(server->err(), "");
}

// Port 0 lets the system choose; the banner and the browser get the port it chose.
TEST(StartUp, PortZeroShowsAndOpensTheBoundPort) {
    TempTree tree;
    const auto record = tree.root() / "opened.txt";
    const auto opener = tree.file("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$@\" > '" + record.string() + ".part' && mv '" +
                                                      record.string() + ".part' '" + record.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    LaunchOptions options;
    options.add_port = false;
    options.add_no_open = false;
    options.args = {"--port", "0"};
    options.env = {{"PATH", (tree.root() / "bin").string() + ":/usr/bin:/bin"}};
    auto server = ServerProcess::start(options);

    const std::string prefix = " Glimmerdeck is running at: http://127.0.0.1:";
    const std::string out = server->out();
    const auto at = out.find(prefix);
    ASSERT_NE(at, std::string::npos);
    const std::string port = out.substr(at + prefix.size(), out.find('\n', at) - at - prefix.size());
    ASSERT_NE(port, "0");
    EXPECT_EQ(send_request(static_cast<std::uint16_t>(std::stoi(port)), "GET", "/api/scan/initial").status, 404u);

    std::string opened;
    for (int i = 0; i < 500 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(record) >> opened;
    }
    EXPECT_EQ(opened, "http://127.0.0.1:" + port);
}

TEST(StartUp, PortWithLeadingZerosIsDecimal) {
    LaunchOptions options;
    options.add_port = false;
    const auto port = std::to_string(free_port());
    options.args = {"--port", "00" + port};
    auto server = ServerProcess::start(options);
    EXPECT_EQ(server->out(), banner("http://127.0.0.1:" + port));
}

TEST(StartUp, ServesOnIpv6Loopback) {
    LaunchOptions options;
    options.add_port = false;
    const auto port = std::to_string(free_port());
    options.args = {"--host", "[::1]", "--port", port};
    std::unique_ptr<ServerProcess> server;
    try {
        server = ServerProcess::start(options);
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
    }
    EXPECT_EQ(server->out(), banner("http://[::1]:" + port));
}

TEST(StartUp, TellsWhatIsReachableFromTheNetwork) {
    TempTree runtime;
    LaunchOptions options;
    options.args = {"--host", "0.0.0.0"};
    options.env = {{"XDG_RUNTIME_DIR", runtime.root().string()}};
    auto server = ServerProcess::start(options);
    EXPECT_THAT(server->out(), HasSubstr(" Glimmerdeck is running at: http://0.0.0.0:"));
    EXPECT_THAT(server->wait_out(".token\n"), HasSubstr(" Only these folders can be browsed and shown:"));
}

TEST(StartUp, InitialFolderIsAnnouncedAsTyped) {
    TempTree tree;
    tree.file("pics/one.jpg");
    tree.file("pics/notes.txt");
    LaunchOptions options;
    options.working_directory = tree.root().string();
    options.args = {"--dir", "./pics/"};
    auto server = ServerProcess::start(options);
    EXPECT_EQ(server->out(), "Found 1 media items in initial directory: ./pics/\n" +
                                 banner("http://127.0.0.1:" + std::to_string(server->port())));
}

TEST(StartUp, MissingInitialFolderWarnsAndServes) {
    LaunchOptions options;
    options.args = {"--dir", "/no/such/folder"};
    auto server = ServerProcess::start(options);
    EXPECT_EQ(server->wait_err("\n"),
              "Warning: Failed to scan initial directory '/no/such/folder': No such file or directory (os error 2)\n");
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scan/initial").status, 404u);
}

TEST(Logging, RequestEventsFollowTheFilterAndColourSetting) {
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z DEBUG glimmerdeck::trace: )"
                          R"(request\{method=GET uri=/api/scan/initial version=HTTP/1\.1\}: )"
                          R"(finished processing request latency=\d+ ms status=404\n)");
    struct Case {
        std::optional<std::string> no_color;
        bool coloured;
    };
    for (const Case& c : {Case{"1", false}, Case{"", true}, Case{std::nullopt, true}}) {
        LaunchOptions options;
        options.env = {{"GLIMMERDECK_LOG", "glimmerdeck=debug"}, {"NO_COLOR", c.no_color}};
        auto server = ServerProcess::start(options);
        send_request(server->port(), "GET", "/api/scan/initial");
        const std::string out = server->wait_out("finished processing request");
        EXPECT_THAT(out, HasSubstr("started processing request"));
        EXPECT_EQ(out.find('\x1b') != std::string::npos, c.coloured) << out;
        if (!c.coloured) {
            EXPECT_TRUE(std::regex_search(out, line)) << out;
        }
    }
}

TEST(Logging, DefaultFilterShowsOnlyServerErrors) {
    auto server = ServerProcess::start();
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scan/initial").status, 404u);
    EXPECT_EQ(send_request(server->port(), "GET", "/api/nothing").status, 404u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server->out(), banner("http://127.0.0.1:" + std::to_string(server->port())));
}

TEST(BrowserOpener, HandsTheUrlToTheSystemOpener) {
    TempTree tree;
    const auto record = tree.root() / "opened.txt";
    const auto opener = tree.file("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    LaunchOptions options;
    options.add_no_open = false;
    options.env = {{"PATH", (tree.root() / "bin").string() + ":/usr/bin:/bin"}};
    auto server = ServerProcess::start(options);
    std::string opened;
    for (int i = 0; i < 300 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(record) >> opened;
    }
    EXPECT_EQ(opened, "http://127.0.0.1:" + std::to_string(server->port()) + "|");
}

TEST(BrowserOpener, NoOpenStartsNothingAndFailureIsOnlyADebugEvent) {
    TempTree tree;
    const auto record = tree.root() / "opened.txt";
    const auto opener = tree.file("bin/xdg-open", "#!/bin/sh\ntouch '" + record.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    {
        LaunchOptions options;  // --no-open is added by default
        options.env = {{"PATH", (tree.root() / "bin").string()}};
        auto server = ServerProcess::start(options);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_FALSE(std::filesystem::exists(record));
    }
    LaunchOptions options;
    options.add_no_open = false;
    options.env = {{"PATH", (tree.root() / "empty").string()}, {"GLIMMERDECK_LOG", "glimmerdeck=debug"}, {"NO_COLOR", "1"}};
    auto server = ServerProcess::start(options);
    EXPECT_THAT(server->wait_out("Could not auto-open browser: "),
                HasSubstr("DEBUG glimmerdeck: Could not auto-open browser: No such file or directory (os error 2)"));
}

}  // namespace
