// Many idle connections under a small descriptor limit must not lock out a new client.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

using namespace test_support;

namespace {

constexpr std::size_t idle_clients = 5000;

// A bare connected socket that sends nothing: what an idle keep-alive client looks like.
class IdleSocket {
public:
    explicit IdleSocket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect an idle client");
    }
    IdleSocket(const IdleSocket&) = delete;
    IdleSocket& operator=(const IdleSocket&) = delete;
    ~IdleSocket() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_;
};

// This test holds thousands of sockets itself; it needs its own limit raised.
bool raise_own_descriptor_limit(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= wanted) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(ConnectionCap, FreshClientIsServedWhileThousandsOfIdleConnectionsAreHeld) {
    if (!raise_own_descriptor_limit(idle_clients + 256)) GTEST_SKIP() << "cannot hold enough sockets here";
    LaunchOptions options;
    options.open_files_limit = 1024;
    auto server = ServerProcess::start(options);

    std::vector<std::unique_ptr<IdleSocket>> idle;
    idle.reserve(idle_clients);
    for (std::size_t i = 0; i < idle_clients; ++i) idle.push_back(std::make_unique<IdleSocket>(server->port()));

    for (int attempt = 0; attempt < 3; ++attempt) {
        HttpConnection fresh(server->port());
        fresh.send(request_text("GET", "/api/scan/initial"));
        const auto response = fresh.receive_within(std::chrono::seconds(15));
        ASSERT_TRUE(response) << "a fresh client got no answer, attempt " << attempt;
        EXPECT_EQ(response->status, 404u);
    }
}

// With far more kept-alive clients than places, the idle ones are given up in turn and a
// connection in the middle of its request head keeps its place.
TEST(ConnectionCap, IdleConnectionsMakeRoomBeforeOneInTheMiddleOfItsRequest) {
    constexpr std::size_t places = 64;  // what an open-files limit of 192 leaves for connections
    constexpr std::size_t kept_alive = 100;
    LaunchOptions options;
    options.open_files_limit = 192;
    auto server = ServerProcess::start(options);

    HttpConnection busy(server->port());
    busy.send("GET /api/scan/initial HTTP/1.1\r\n");
    std::vector<std::unique_ptr<HttpConnection>> idle;
    for (std::size_t i = 0; i < kept_alive; ++i) {
        auto& client = *idle.emplace_back(std::make_unique<HttpConnection>(server->port()));
        client.send(request_text("GET", "/api/scan/initial"));
        const auto response = client.receive_within(std::chrono::seconds(15));
        ASSERT_TRUE(response) << "kept-alive client " << i << " got no answer";
    }
    // Idle ones were closed to make room, exactly as many as the cap asks: eviction really
    // happened and the count held. They go in the order the server saw them go idle, which can
    // trail the order in which their answers reached the test, so the test does not name them;
    // the newest stays.
    const std::size_t given_up = kept_alive + 1 - places;
    std::vector<bool> gone(kept_alive, false);
    std::size_t closed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (closed < given_up && std::chrono::steady_clock::now() < deadline) {
        for (std::size_t i = 0; i < kept_alive; ++i) {
            if (!gone[i] && idle[i]->closed_by_server(std::chrono::milliseconds(1))) {
                gone[i] = true;
                ++closed;
            }
        }
    }
    EXPECT_EQ(closed, given_up);
    EXPECT_FALSE(gone.back());
    EXPECT_FALSE(idle.back()->closed_by_server(std::chrono::milliseconds(200)));

    busy.send("Host: 127.0.0.1\r\n\r\n");
    const auto answer = busy.receive_within(std::chrono::seconds(15));
    ASSERT_TRUE(answer) << "the connection in the middle of its request was given up";
    EXPECT_EQ(answer->status, 404u);
}

}  // namespace
