// A client that reads an answer slowly but steadily is never cut, although the kernel reports
// room in the send buffer only after a third of it has drained; one that stops reading is.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto io_limit = std::chrono::seconds(3);

int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

struct Reading {
    bool cut = false;
    Clock::duration lasted{};
    std::size_t bytes = 0;
};

// Asks for the video, then takes `bytes_per_second` of it (0: nothing) for `length` or until
// the server closes the connection.
Reading read_video(std::uint16_t port, double bytes_per_second, Clock::duration length) {
    Reading reading;
    const int fd = connect_to(port);
    if (fd < 0) return reading;
    const std::string request = "GET /api/media/initial/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return reading;
    // Once the answer flows, one more byte sits unread on the server's side, so that a cut
    // resets the connection at once instead of queueing its end behind the unsent answer.
    pollfd answer{fd, POLLIN, 0};
    if (::poll(&answer, 1, 10000) != 1 || ::send(fd, "x", 1, MSG_NOSIGNAL) != 1) return reading;
    const auto started = Clock::now();
    char chunk[512];
    while (!reading.cut && Clock::now() - started < length) {
        const double due = std::chrono::duration<double>(Clock::now() - started).count() * bytes_per_second;
        if (bytes_per_second > 0 && static_cast<double>(reading.bytes) < due) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            reading.cut = n <= 0;
            reading.bytes += n > 0 ? static_cast<std::size_t>(n) : 0;
            continue;
        }
        // Not reading now: look for a hang-up without taking any bytes.
        pollfd hang_up{fd, POLLRDHUP, 0};
        reading.cut = ::poll(&hang_up, 1, 20) > 0 && (hang_up.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    reading.lasted = Clock::now() - started;
    ::close(fd);
    return reading;
}

TEST(SlowReader, SteadyReaderIsNotCutAndAStoppedOneIs) {
    TempTree tree;
    std::filesystem::resize_file(tree.file("clip.mp4", ""), 64 * 1024 * 1024);
    LaunchOptions options;
    options.args = {"--dir", tree.root().string()};
    options.env = {{"GLIMMERDECK_TEST_LIMITS", "io_timeout=" + std::to_string(io_limit.count())}};
    auto server = ServerProcess::start(options);

    // On loopback a reader's window opens in 64 KiB steps; this pace moves one step in about
    // two seconds, within the shortened limit, while the kernel's own report of room comes
    // only after a third of the send buffer (megabytes) has drained.
    constexpr double steady = 32 * 1024;
    const auto length = 4 * io_limit;
    auto steady_run = std::async(std::launch::async, [&] { return read_video(server->port(), steady, length); });
    auto stopped_run = std::async(std::launch::async, [&] { return read_video(server->port(), 0, length); });

    const Reading steady_reading = steady_run.get();
    EXPECT_FALSE(steady_reading.cut) << "cut after " << std::chrono::duration<double>(steady_reading.lasted).count()
                                     << " s having read " << steady_reading.bytes << " bytes";
    const Reading stopped_reading = stopped_run.get();
    EXPECT_TRUE(stopped_reading.cut) << "a reader that stopped was kept";
}

}  // namespace
