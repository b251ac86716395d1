// The frame every request passes: methods, preflights, keep-alive, limits, the host guard.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

using namespace test_support;
using ::testing::HasSubstr;

namespace {

class HttpFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LaunchOptions options;
        options.args = {"--allow-host", "photos.lan"};
        server = ServerProcess::start(options);
    }
    static void TearDownTestSuite() { server.reset(); }
    static std::uint16_t port() { return server->port(); }
    static inline std::unique_ptr<ServerProcess> server;
};

const char* const vary = "origin, access-control-request-method, access-control-request-headers";

void expect_no_cross_origin_grant(const HttpResponse& response) {
    for (const auto& name : response.header_names()) EXPECT_FALSE(name.starts_with("access-control-")) << name;
}

TEST_F(HttpFrame, PreflightIsAnsweredWithoutGrantingAnything) {
    for (const char* target : {"/api/scan", "/api/media/x/1", "/anything"}) {
        const HttpResponse response =
            send_request(port(), "OPTIONS", target,
                         {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"},
                          {"Access-Control-Request-Private-Network", "true"}});
        EXPECT_EQ(response.status, 200u) << target;
        EXPECT_EQ(response.body, "");
        EXPECT_EQ(response.header("vary"), vary);
        expect_no_cross_origin_grant(response);
    }
}

TEST_F(HttpFrame, WrongMethodIsRefusedWithAllow) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"GET", "/api/scan", "POST"},
        {"POST", "/api/browse", "GET,HEAD"},
        {"DELETE", "/api/scan/initial", "GET,HEAD"},
        {"PUT", "/api/media/abc/1", "GET,HEAD"},
    };
    for (const auto& [method, target, allow] : cases) {
        const HttpResponse response = send_request(port(), method, target, {{"Origin", "https://evil.example"}});
        EXPECT_EQ(response.status, 405u) << method << " " << target;
        EXPECT_EQ(response.header("allow"), allow);
        EXPECT_EQ(response.body, "");
        EXPECT_EQ(response.header("vary"), vary);
        expect_no_cross_origin_grant(response);
    }
}

TEST_F(HttpFrame, EveryAnswerIsForTheServersOwnPagesOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"GET", "/api/scan/initial"}, {"GET", "/api/browse"},   {"POST", "/api/scan"}, {"GET", "/api/media/x/0"},
        {"DELETE", "/api/scan"},      {"OPTIONS", "/api/scan"}, {"GET", "/api/nope"},  {"GET", "/"},
    };
    for (const auto& [method, target] : cases) {
        const HttpResponse response = send_request(port(), method, target);
        EXPECT_EQ(response.header("cross-origin-resource-policy"), "same-origin") << method << " " << target;
    }
}

TEST_F(HttpFrame, HeadGetsTheHeadOfGet) {
    const HttpResponse get = send_request(port(), "GET", "/api/scan/initial");
    const HttpResponse head = send_request(port(), "HEAD", "/api/scan/initial");
    EXPECT_EQ(head.status, get.status);
    EXPECT_EQ(head.headers, get.headers);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(get.body, R"({"error":"No active initial scan"})");
}

TEST_F(HttpFrame, KeepsTheConnectionForSeveralAndPipelinedRequests) {
    HttpConnection connection(port());
    for (int i = 0; i < 3; ++i) {
        connection.send(request_text("GET", "/api/scan/initial"));
        EXPECT_EQ(connection.receive().status, 404u);
    }
    connection.send(request_text("GET", "/api/scan/initial") + request_text("POST", "/api/browse") +
                    request_text("HEAD", "/api/scan/initial"));
    EXPECT_EQ(connection.receive().status, 404u);
    EXPECT_EQ(connection.receive().status, 405u);
    EXPECT_EQ(connection.receive(true).status, 404u);
    connection.send(request_text("GET", "/api/scan/initial", {{"Connection", "close"}}));
    EXPECT_EQ(connection.receive().header("connection"), "close");
    EXPECT_TRUE(connection.closed_by_server());
}

TEST_F(HttpFrame, UnreadBodiesDoNotDesynchroniseTheConnection) {
    HttpConnection connection(port());
    connection.send(request_text("POST", "/some/page", {}, std::string(5000, 'x')));
    EXPECT_NE(connection.receive().status, 400u);
    connection.send(request_text("GET", "/api/scan/initial"));
    EXPECT_EQ(connection.receive().status, 404u);
}

TEST_F(HttpFrame, MalformedRequestsGetAnAnswerAndAClose) {
    const std::pair<std::string, unsigned> cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"GET / HTTP/9.9\r\n\r\n", 400},
        {"GET /\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nBad Header\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX-Big: " + std::string(64 * 1024, 'a') + "\r\n\r\n", 431},
    };
    for (const auto& [request, status] : cases) {
        HttpConnection connection(port());
        connection.send(request);
        EXPECT_EQ(connection.receive().status, status) << request.substr(0, 40);
        EXPECT_TRUE(connection.closed_by_server());
    }
    EXPECT_EQ(send_request(port(), "GET", "/api/scan/initial").status, 404u) << "the server stopped answering";
}

TEST_F(HttpFrame, ContinuesAnExpectingClientAndReadsChunkedBodies) {
    HttpConnection connection(port());
    connection.send("POST /api/scan HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(connection.receive(true).status, 100u);
    connection.send("5\r\n{\"pat\r\n12\r\nh\":\"/no/such/dir\"}\r\n0\r\n\r\n");
    const HttpResponse response = connection.receive();
    EXPECT_EQ(response.status, 400u);
    EXPECT_EQ(response.body, R"json({"error":"Failed to scan directory: No such file or directory (os error 2)"})json");
}

TEST_F(HttpFrame, HostGuardAdmitsOnlyLocalNames) {
    const std::pair<std::vector<std::pair<std::string, std::string>>, unsigned> cases[] = {
        {{{"Host", "localhost:3000"}}, 404},
        {{{"Host", "127.0.0.1"}}, 404},
        {{{"Host", "[::1]:3000"}}, 404},
        {{{"Host", "photos.lan:3000"}}, 404},
        {{{"Host", "evil.example"}}, 403},
        {{{"Host", "evil.example:3000"}}, 403},
        {{{"Host", "localhost.evil.example"}}, 403},
        {{{"Host", ""}}, 403},
        {{{"Host", "localhost"}, {"Host", "evil.example"}}, 403},
    };
    for (const auto& [headers, status] : cases) {
        const HttpResponse response = send_request(port(), "GET", "/api/scan/initial", headers);
        EXPECT_EQ(response.status, status) << headers.front().second;
        if (status == 403) {
            EXPECT_EQ(response.body, "Host not allowed");
            EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
        }
    }
    HttpConnection old_client(port());
    old_client.send("GET /api/scan/initial HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old_client.receive().status, 404u) << "a request without Host passes";
}

TEST_F(HttpFrame, HostGuardSurvivesHostileHeaders) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 200);
    for (int i = 0; i < 200; ++i) {
        std::string host;
        for (int k = length(random); k > 0; --k) {
            const char c = static_cast<char>(byte(random));
            if (c != '\r' && c != '\n') host.push_back(c);
        }
        HttpConnection connection(port());
        connection.send("GET /api/scan/initial HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
        // Refused by the guard, or by the parser when the bytes are not a header value at all;
        // random bytes never make a local name, so they never reach the handler.
        const HttpResponse response = connection.receive();
        if (response.status == 400) continue;
        EXPECT_EQ(response.status, 403u) << host;
        EXPECT_EQ(response.body, "Host not allowed") << host;
    }
    EXPECT_EQ(send_request(port(), "GET", "/api/scan/initial").status, 404u);
}

}  // namespace

namespace {

// A client that opens a connection and sends half a request head must not hold it forever.
TEST(HttpLimits, StalledRequestHeadIsDropped) {
    auto server = ServerProcess::start();
    HttpConnection connection(server->port());
    connection.send("GET /api/scan/initial HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(connection.closed_by_server(std::chrono::seconds(25)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scan/initial").status, 404u);
}

}  // namespace
