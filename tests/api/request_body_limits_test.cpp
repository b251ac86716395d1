// Announced and real request bodies beyond what the server keeps: answers come at once, memory
// stays bounded, and the server goes on serving everyone else.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <tuple>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

using namespace test_support;

namespace {

class RequestBodyLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = ServerProcess::start(); }
    static void TearDownTestSuite() { server.reset(); }
    static std::uint16_t port() { return server->port(); }
    static void expect_still_serving() {
        ASSERT_EQ(::kill(server->pid(), 0), 0) << "the server died";
        EXPECT_EQ(send_request(port(), "GET", "/api/scan/initial").status, 404u) << "the server stopped answering";
    }
    static inline std::unique_ptr<ServerProcess> server;
};

std::string head_with_length(std::string_view method, std::string_view target, std::string_view length) {
    return std::string(method) + " " + std::string(target) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::string(length) + "\r\n\r\n";
}

// Huge announced lengths followed by one byte, on every kind of route.
TEST_F(RequestBodyLimits, HugeAnnouncedBodiesNeitherKillTheServerNorHoldTheConnection) {
    const char* const lengths[] = {"9223372036854775807", "18446744073709551615", "68719476736", "3000000"};
    // What each route answers without waiting for the body: the scan refuses it, the others
    // answer as they would without one.
    const std::tuple<const char*, const char*, unsigned> routes[] = {
        {"GET", "/", 200}, {"POST", "/api/scan", 413}, {"GET", "/api/scan/initial", 404},
        {"GET", "/api/browse?path=/", 200}, {"GET", "/api/media/x/0", 404}, {"POST", "/some/page", 200},
    };
    for (const char* length : lengths) {
        for (const auto& [method, target, status] : routes) {
            HttpConnection connection(port());
            connection.send(head_with_length(method, target, length) + "x");
            const auto response = connection.receive_within(std::chrono::seconds(10));
            ASSERT_TRUE(response) << method << " " << target << " " << length << ": no answer";
            EXPECT_EQ(response->status, status) << method << " " << target << " " << length;
            EXPECT_EQ(response->header("connection"), "close") << method << " " << target << " " << length;
            EXPECT_TRUE(connection.closed_by_server(std::chrono::seconds(10))) << method << " " << target << " " << length;
            expect_still_serving();
        }
    }
}

TEST_F(RequestBodyLimits, OversizedScanBodyIsRefusedBeforeItArrives) {
    const std::pair<const char*, unsigned> cases[] = {
        {"3000000", 413}, {"2097153", 413}, {"9223372036854775807", 413},
    };
    for (const auto& [length, status] : cases) {
        HttpConnection connection(port());
        connection.send(head_with_length("POST", "/api/scan", length));  // and not one body byte
        const auto response = connection.receive_within(std::chrono::seconds(10));
        ASSERT_TRUE(response) << "no early answer for Content-Length " << length;
        EXPECT_EQ(response->status, status) << length;
        EXPECT_TRUE(response->body.starts_with("Failed to buffer the request body: ")) << response->body;
        EXPECT_EQ(response->header("connection"), "close");
        EXPECT_TRUE(connection.closed_by_server(std::chrono::seconds(10)));
    }
    expect_still_serving();
}

// A chunk that announces more than the limit is refused at its header, as an announced length
// is, instead of waiting for bytes that would be refused anyway.
TEST_F(RequestBodyLimits, OversizedChunkIsRefusedAtOnce) {
    const char* const chunks[] = {"7fffffffffffffff\r\nx", "ffffffffffffffff\r\nx", "200001\r\nx",
                                  "5\r\nhello\r\n1fffff\r\nx"};
    const std::tuple<const char*, const char*, unsigned> routes[] = {
        {"POST", "/api/scan", 413}, {"POST", "/some/page", 200}, {"GET", "/api/scan/initial", 404},
    };
    for (const char* chunk : chunks) {
        for (const auto& [method, target, status] : routes) {
            HttpConnection connection(port());
            connection.send(std::string(method) + " " + target +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n" + chunk);
            const auto response = connection.receive_within(std::chrono::seconds(5));
            ASSERT_TRUE(response) << "no early answer for chunk " << chunk << " to " << target;
            EXPECT_EQ(response->status, status) << chunk << " " << target;
            EXPECT_EQ(response->header("connection"), "close") << chunk << " " << target;
            EXPECT_TRUE(connection.closed_by_server(std::chrono::seconds(5))) << chunk << " " << target;
        }
    }
    expect_still_serving();
}

// A body that is sent in full but exceeds the limit, chunked so that no length is announced.
TEST_F(RequestBodyLimits, EndlessChunkedBodiesAreCutOff) {
    for (const char* target : {"/api/scan", "/some/page"}) {
        HttpConnection connection(port());
        connection.send(std::string("POST ") + target +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n");
        const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
        bool refused = false;
        for (int i = 0; i < 64 && !refused; ++i) {  // up to 4 MiB, twice the limit
            try {
                connection.send(chunk);
            } catch (const std::exception&) {
                refused = true;  // the server closed while we were still sending
            }
        }
        if (!refused) {
            const auto response = connection.receive_within(std::chrono::seconds(10));
            ASSERT_TRUE(response) << target;
            if (std::string_view(target) == "/api/scan") {
                EXPECT_EQ(response->status, 413u);
            }
        }
        expect_still_serving();
    }
}

}  // namespace
