// The server's time limit on bodies counts from the last byte that moved: slow but steady
// transfers of any length complete; a stalled one is cut.

#include "http/server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace asio = boost::asio;
using namespace glimmerdeck::http;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t body_size = 16 * 1024 * 1024;
constexpr double client_bytes_per_second = 4.0 * 1024 * 1024;  // about 4 s per body

// A file of `body_size` bytes, unlinked at once; the descriptor keeps it.
int unlinked_file() {
    char name[] = "/tmp/glimmerdeck-progress-XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    const std::string block(1024 * 1024, 'f');
    for (std::size_t i = 0; i < body_size / block.size(); ++i)
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return -1;
    return fd;
}

Router test_router(int file_fd) {
    Router router;
    router.route("/file", {Method::get}, [file_fd](Request&) -> asio::awaitable<Response> {
        Response response;
        response.body = FileBody{glimmerdeck::UniqueFd(::dup(file_fd)), 0, body_size};
        co_return response;
    });
    router.route("/text", {Method::get}, [](Request&) -> asio::awaitable<Response> {
        co_return text_response(Status::ok, std::string(body_size, 't'));
    });
    router.route("/upload", {Method::post}, [](Request& request) -> asio::awaitable<Response> {
        BodyRead read = co_await request.body.read_all(2 * body_size);
        co_return text_response(Status::ok, std::to_string(read.data.size()));
    });
    router.fallback([](Request&) -> asio::awaitable<Response> { co_return empty_response(Status::not_found); });
    return router;
}

// The server on a loopback port with a one-second limit, run on its own thread.
class ShortLimitServer {
public:
    explicit ShortLimitServer(int file_fd) {
        asio::ip::tcp::acceptor acceptor(context_, {asio::ip::make_address("127.0.0.1"), 0});
        port_ = acceptor.local_endpoint().port();
        ServerLimits limits;
        limits.io_timeout = std::chrono::seconds(1);
        auto service = std::make_shared<const Service>(Service{test_router(file_fd), HostPolicy{}, limits});
        asio::co_spawn(context_, serve(std::move(acceptor), service, {context_.get_executor()}), asio::detached);
        thread_ = std::thread([this] { context_.run(); });
    }
    ~ShortLimitServer() {
        context_.stop();
        thread_.join();
    }
    std::uint16_t port() const { return port_; }

private:
    asio::io_context context_{1};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A client socket with a small receive window, so that a slow reader really holds the sender back.
int connect_slow_client(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int window = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

// Sleeps as long as needed to keep `done` bytes at the client's pace.
void keep_pace(Clock::time_point started, std::size_t done) {
    const auto due = started + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(done) / client_bytes_per_second));
    std::this_thread::sleep_until(due);
}

// Reads everything until the server closes, at the client's pace.
std::string read_slowly(int fd) {
    std::string received;
    char chunk[64 * 1024];
    const auto started = Clock::now();
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        received.append(chunk, static_cast<std::size_t>(n));
        keep_pace(started, received.size());
    }
    return received;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t body_length(const std::string& response) {
    const auto end_of_head = response.find("\r\n\r\n");
    return end_of_head == std::string::npos ? 0 : response.size() - end_of_head - 4;
}

TEST(ServerProgressTimeout, SlowDownloadsLongerThanTheLimitComplete) {
    const int file = unlinked_file();
    ASSERT_GE(file, 0);
    ShortLimitServer server(file);
    for (const char* target : {"/file", "/text"}) {
        const int fd = connect_slow_client(server.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_all(fd, std::string("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        const std::string response = read_slowly(fd);
        ::close(fd);
        EXPECT_TRUE(response.starts_with("HTTP/1.1 200")) << target;
        EXPECT_EQ(body_length(response), body_size) << target << ": cut while the client was still reading";
    }
    ::close(file);
}

TEST(ServerProgressTimeout, SlowUploadLongerThanTheLimitCompletes) {
    ShortLimitServer server(-1);
    const int fd = connect_slow_client(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                                 std::to_string(body_size) + "\r\n\r\n"));
    const std::string piece(16 * 1024, 'u');
    const auto started = Clock::now();
    bool sent = true;
    for (std::size_t done = 0; sent && done < body_size; done += piece.size()) {
        sent = send_all(fd, piece);
        keep_pace(started, done + piece.size());
    }
    EXPECT_TRUE(sent) << "the server closed during the upload";
    std::string response;
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) response.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_TRUE(response.starts_with("HTTP/1.1 200")) << response.substr(0, 40);
    EXPECT_TRUE(response.ends_with(std::to_string(body_size)));
}

TEST(ServerProgressTimeout, StalledDownloadIsCut) {
    ShortLimitServer server(-1);
    const int fd = connect_slow_client(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, "GET /text HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // Once the answer flows, one more byte sits unread on the server's side, so that its close
    // resets the connection at once instead of queueing behind the unread answer.
    pollfd answer{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&answer, 1, 10000), 1);
    ASSERT_TRUE(send_all(fd, "x"));
    // Read nothing more: the server must give up on its own, well before this generous bound.
    const auto started = Clock::now();
    bool closed = false;
    while (!closed && Clock::now() - started < std::chrono::seconds(30)) {
        pollfd hang_up{fd, POLLRDHUP, 0};
        closed = ::poll(&hang_up, 1, 200) > 0 && (hang_up.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    ::close(fd);
    EXPECT_TRUE(closed);
}

}  // namespace
