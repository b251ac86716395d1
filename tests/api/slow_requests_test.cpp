// Request heads and bodies must keep a minimum average rate after a short grace, and at the
// connection cap the client furthest behind it gives its place to a new one.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

using namespace test_support;
using Clock = std::chrono::steady_clock;

namespace {

const std::string scan_head = "POST /api/scan HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";

std::string scan_body(std::size_t length) {
    std::string body = R"({"path":"/no/such/folder"})";
    body.resize(length, ' ');
    return body;
}

// Sends `bytes` one at a time at `bytes_per_second`, for 10 s at most; how long the server let
// it go on, or nothing when it did not cut it.
std::optional<Clock::duration> trickle(HttpConnection& connection, std::string_view bytes, double bytes_per_second) {
    const auto started = Clock::now();
    const auto gap = std::chrono::milliseconds(static_cast<long>(1000 / bytes_per_second));
    for (std::size_t sent = 0; sent < bytes.size() && Clock::now() - started < std::chrono::seconds(10);) {
        const std::size_t due = static_cast<std::size_t>(
            std::chrono::duration<double>(Clock::now() - started).count() * bytes_per_second) + 1;
        const std::size_t count = std::min(bytes.size(), due) - std::min(sent, due);
        try {
            if (count > 0) connection.send(bytes.substr(sent, count));
        } catch (const std::exception&) {
            return Clock::now() - started;
        }
        sent += count;
        if (sent < bytes.size() && connection.closed_by_server(gap)) return Clock::now() - started;
    }
    return std::nullopt;
}

struct Pace {
    const char* what;
    std::string first;  // sent at once
    std::string rest;   // trickled
    double bytes_per_second;
    bool cut;
};

TEST(SlowRequests, HeadsAndBodiesBehindTheMinimumRateAreCutAfterTheGrace) {
    LaunchOptions options;
    options.env = {{"GLIMMERDECK_TEST_LIMITS", "request_grace=1,min_request_rate=200"}};
    auto server = ServerProcess::start(options);
    const std::string full_head = scan_head + "Content-Length: 1200\r\n\r\n";
    const Pace paces[] = {
        {"head at 10 B/s", "", full_head, 10, true},
        {"body at 10 B/s", full_head, scan_body(1200), 10, true},
        {"body at 1 KB/s", full_head, scan_body(1200), 1000, false},
        {"head at 1 KB/s", "", scan_head + "X-Padding: " + std::string(600, 'p') + "\r\n\r\n", 1000, false},
    };
    std::vector<std::future<std::optional<Clock::duration>>> runs;
    std::vector<std::unique_ptr<HttpConnection>> connections;
    for (const Pace& pace : paces) {
        connections.push_back(std::make_unique<HttpConnection>(server->port()));
        HttpConnection& connection = *connections.back();
        if (!pace.first.empty()) connection.send(pace.first);
        runs.push_back(std::async(std::launch::async, [&connection, &pace] {
            return trickle(connection, pace.rest, pace.bytes_per_second);
        }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto lasted = runs[i].get();
        EXPECT_EQ(lasted.has_value(), paces[i].cut) << paces[i].what;
        if (lasted) {
            EXPECT_LT(*lasted, std::chrono::seconds(8)) << paces[i].what << ": cut late";
        }
    }
    // The body that kept pace was read whole and answered.
    EXPECT_EQ(connections[2]->receive().status, 400u);
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scan/initial").status, 404u);
}

// Under a small descriptor limit, stalled bodies fill every place; a new client still gets in,
// and the connection that has been behind the longest is the one closed for it.
TEST(SlowRequests, AtTheCapTheMostStalledConnectionMakesRoom) {
    LaunchOptions options;
    options.open_files_limit = 150;  // room for 43 connections
    options.env = {{"GLIMMERDECK_TEST_LIMITS", "request_grace=120"}};
    auto server = ServerProcess::start(options);

    std::vector<std::unique_ptr<HttpConnection>> stalled;
    for (int i = 0; i < 43; ++i) {
        HttpConnection& client = *stalled.emplace_back(std::make_unique<HttpConnection>(server->port()));
        // The go-ahead shows that the server has begun to wait for this body, so the bodies
        // start in the order of the clients. No body byte follows: a byte the server has read
        // from one client and not yet from the next would put the next one further behind.
        client.send(scan_head + "Content-Length: 1000\r\nExpect: 100-continue\r\n\r\n");
        ASSERT_EQ(client.receive(true).status, 100u);
    }
    std::vector<std::unique_ptr<HttpConnection>> fresh_clients;
    for (int attempt = 0; attempt < 3; ++attempt) {
        HttpConnection& fresh = *fresh_clients.emplace_back(std::make_unique<HttpConnection>(server->port()));
        // The start of a second request follows at once, so that the place stays taken by a
        // connection that has only just begun its head.
        fresh.send(request_text("GET", "/api/scan/initial") + "GET /api/scan/initial HTTP/1.1\r\n");
        const auto response = fresh.receive_within(std::chrono::seconds(10));
        ASSERT_TRUE(response) << "a new client got no answer, attempt " << attempt;
        EXPECT_EQ(response->status, 404u);
        EXPECT_TRUE(stalled[static_cast<std::size_t>(attempt)]->closed_by_server(std::chrono::seconds(5)))
            << "the longest stalled connection was not the one closed, attempt " << attempt;
    }
    EXPECT_FALSE(stalled.back()->closed_by_server(std::chrono::milliseconds(200))) << "a newer one was closed";
}

}  // namespace
