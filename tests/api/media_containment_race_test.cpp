// A subfolder swapped with a link to an outside folder while its items are requested: the
// server may refuse, but it must never hand out a byte of the outside file.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

const std::string inside_bytes(2000, 'i');
const std::string outside_bytes(2000, 'O');

// Exchanges the two names again and again until told to stop.
class SwapLoop {
public:
    SwapLoop(fs::path first, fs::path second)
        : thread_([this, first = std::move(first), second = std::move(second)] {
              while (!stop_.load(std::memory_order_relaxed)) {
                  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
              }
          }) {}
    ~SwapLoop() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long swaps() const { return swaps_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

TEST(MediaContainment, SwappingAFolderForALinkNeverServesTheOutsideFile) {
    TempTree tree;
    tree.file("pics/sub/a.jpg", inside_bytes);
    tree.file("outside/a.jpg", outside_bytes);
    fs::create_directory_symlink(tree.root() / "outside", tree.root() / "pics" / "swap");
    auto server = ServerProcess::start();
    const HttpResponse scan =
        post_scan(server->port(), R"({"recursive":true,"path":)" + json_quote((tree.root() / "pics").string()) + "}");
    ASSERT_EQ(scan.status, 200u) << scan.body;
    const boost::json::value parsed = boost::json::parse(scan.body);
    const auto& scanned = parsed.as_object();
    ASSERT_EQ(scanned.at("total").as_int64(), 1) << scan.body;
    const std::string target = "/api/media/" + std::string(scanned.at("scan_id").as_string()) + "/0";

    SwapLoop swap(tree.root() / "pics" / "sub", tree.root() / "pics" / "swap");
    std::atomic<long> served_inside{0}, served_outside{0}, refused{0};
    // Thousands of tries: a server that checks a path and then opens it leaks about one in a hundred.
    auto client = [&] {
        HttpConnection connection(server->port());
        for (int i = 0; i < 10000; ++i) {
            connection.send(request_text("GET", target));
            const HttpResponse response = connection.receive();
            if (response.status != 200) {
                ++refused;
            } else if (response.body == inside_bytes) {
                ++served_inside;
            } else {
                ++served_outside;
            }
        }
    };
    std::vector<std::thread> clients;
    for (int i = 0; i < 2; ++i) clients.emplace_back(client);
    for (auto& thread : clients) thread.join();
    swap.stop();

    EXPECT_EQ(served_outside.load(), 0) << served_inside << " inside, " << refused << " refused, " << swap.swaps()
                                        << " swaps";
    EXPECT_GT(swap.swaps(), 0);
    EXPECT_GT(served_inside.load(), 0) << "the race never let the file through at all";
}

}  // namespace
