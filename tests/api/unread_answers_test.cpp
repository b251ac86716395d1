// Clients that ask for the start-up answer and never read it share one body: their number
// hardly moves the server's memory.

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
using namespace std::chrono_literals;

namespace {

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

int bytes_waiting(HttpConnection& connection) {
    int waiting = 0;
    ::ioctl(connection.socket().native_handle(), FIONREAD, &waiting);
    return waiting;
}

TEST(UnreadAnswers, ManyClientsShareOneStartUpAnswer) {
    constexpr int files = 20'000, clients = 50;
    TempTree tree;
    for (int i = 0; i < files; ++i) tree.file("album " + std::to_string(i / 500) + "/IMG_" + std::to_string(i) + ".jpg", "");
    LaunchOptions options;
    options.args = {"--dir", tree.root().string()};
    auto server = ServerProcess::start(options);
    const std::string answer = send_request(server->port(), "GET", "/api/scan/initial").body;
    ASSERT_GT(answer.size(), 1'500'000u);
    const long before = resident_kib(server->pid());

    std::vector<std::unique_ptr<HttpConnection>> readers;
    for (int i = 0; i < clients; ++i) {
        readers.push_back(std::make_unique<HttpConnection>(server->port()));
        readers.back()->send(request_text("GET", "/api/scan/initial"));
    }
    // Every answer has begun to arrive, so the server holds each of them now.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    for (auto& reader : readers)
        while (bytes_waiting(*reader) == 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
    for (auto& reader : readers) ASSERT_GT(bytes_waiting(*reader), 0);

    // One copy per client would add clients x the answer (about 100 MB); a shared one adds none.
    const long added_kib = resident_kib(server->pid()) - before;
    EXPECT_LT(added_kib * 1024, static_cast<long>(answer.size()) * 5)
        << "answer " << answer.size() << " bytes, " << clients << " unread clients added " << added_kib << " KiB";
}

}  // namespace
