// The server keeps the start-up scan and only the most recently used other scans.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <string>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;

namespace {

// The test relies on this count: eight new scans fill the store, and each one after that evicts
// one.
constexpr int kept_sessions = 8;  // besides "initial"

std::string scan_id_of(const HttpResponse& scan) {
    return std::string(boost::json::parse(scan.body).as_object().at("scan_id").as_string());
}

TEST(SessionEviction, LeastRecentlyUsedScansGoFirstAndTheInitialScanStays) {
    TempTree tree;
    tree.file("pics/a.jpg", "picture");
    LaunchOptions options;
    options.args = {"--dir", (tree.root() / "pics").string()};
    auto server = ServerProcess::start(options);
    // No "recursive" field is sent, so the body carries only the path.
    const std::string body = R"({"path":)" + json_quote((tree.root() / "pics").string()) + "}";
    // Reading media counts as a use of that session, which moves it to most recently used.
    auto media = [&](const std::string& scan_id) { return send_request(server->port(), "GET", "/api/media/" + scan_id + "/0"); };
    auto new_scan = [&] {
        const HttpResponse scan = post_scan(server->port(), body);
        EXPECT_EQ(scan.status, 200u) << scan.body;
        return scan_id_of(scan);
    };

    std::vector<std::string> ids;
    for (int i = 0; i < kept_sessions; ++i) ids.push_back(new_scan());
    // After this read, ids[1] becomes the least recently used, so it goes first.
    EXPECT_EQ(media(ids[0]).status, 200u);  // the oldest scan is now the most recently used
    ids.push_back(new_scan());              // drops ids[1]
    ids.push_back(new_scan());              // drops ids[2]

    for (int dropped : {1, 2}) {
        const HttpResponse response = media(ids[dropped]);
        EXPECT_EQ(response.status, 404u) << "scan " << dropped;
        EXPECT_EQ(response.body, R"({"error":"Scan session not found or expired"})");
    }
    // ids[0] survives because it was used; 3 through 9 are the eight newest.
    for (std::size_t kept : {0u, 3u, 4u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_EQ(media(ids[kept]).status, 200u) << "scan " << kept;
    EXPECT_EQ(media("initial").status, 200u);
    EXPECT_EQ(send_request(server->port(), "GET", "/api/scan/initial").status, 200u);

    // Many more scans later the start-up scan is still there.
    for (int i = 0; i < 2 * kept_sessions; ++i) new_scan();
    EXPECT_EQ(media("initial").status, 200u);
    EXPECT_EQ(media(ids[0]).status, 404u);
}

}  // namespace
