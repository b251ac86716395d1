// Requests a browser sends for another site's page are refused before any work; the page's own
// requests, other clients and links that open the page pass.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

using namespace test_support;

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

Headers fetch(std::string site, std::string mode, std::string destination) {
    Headers headers{{"Sec-Fetch-Site", std::move(site)}, {"Sec-Fetch-Mode", std::move(mode)}};
    if (!destination.empty()) headers.emplace_back("Sec-Fetch-Dest", std::move(destination));
    return headers;
}

struct Case {
    const char* method;
    const char* target;
    Headers headers;
    unsigned status;
};

TEST(FetchMetadata, OtherSitesPagesAreRefusedAndTheUsersOwnPass) {
    auto server = ServerProcess::start();
    const Case cases[] = {
        // A hostile page looping no-cors fetches, embedding media, posting a form, framing the page.
        {"GET", "/api/scan/initial", fetch("cross-site", "no-cors", "empty"), 403},
        {"GET", "/api/scan/initial", fetch("same-site", "cors", "empty"), 403},
        {"GET", "/api/scan/initial", fetch("CROSS-SITE", "no-cors", "empty"), 403},
        {"GET", "/api/media/initial/0", fetch("cross-site", "no-cors", "image"), 403},
        {"GET", "/api/browse", fetch("cross-site", "navigate", "document"), 403},
        {"POST", "/api/scan", fetch("cross-site", "navigate", "document"), 403},
        {"POST", "/", fetch("cross-site", "navigate", "document"), 403},
        {"GET", "/", fetch("cross-site", "navigate", "iframe"), 403},
        {"GET", "/", fetch("same-site", "no-cors", "script"), 403},
        {"OPTIONS", "/api/scan", fetch("cross-site", "cors", "empty"), 403},
        // A link on another site or a bookmark opens the page itself.
        {"GET", "/", fetch("cross-site", "navigate", "document"), 200},
        {"HEAD", "/", fetch("same-site", "navigate", "document"), 200},
        {"GET", "/some/view", fetch("cross-site", "navigate", ""), 200},
        // The page's own requests, a typed address, and clients that send no metadata.
        {"GET", "/api/scan/initial", fetch("same-origin", "cors", "empty"), 404},
        {"GET", "/api/scan/initial", fetch("none", "navigate", "document"), 404},
        {"GET", "/api/scan/initial", {}, 404},
        {"GET", "/", {}, 200},
    };
    for (const auto& [method, target, headers, status] : cases) {
        const std::string label = std::string(method) + " " + target + " " + (headers.empty() ? "" : headers[0].second) +
                                  " " + (headers.size() > 1 ? headers[1].second : "");
        HttpConnection connection(server->port());
        connection.send(request_text(method, target, headers, std::string_view(method) == "POST"
                                                                  ? std::optional<std::string_view>("{}")
                                                                  : std::nullopt));
        const HttpResponse response = connection.receive(std::string_view(method) == "HEAD");
        EXPECT_EQ(response.status, status) << label;
        if (status == 403) {
            EXPECT_EQ(response.body, "Cross-site request refused") << label;
            EXPECT_EQ(response.header("cross-origin-resource-policy"), "same-origin") << label;
        }
    }
}

// The refusal comes before the body is read: a request whose body never arrives is still
// answered at once.
TEST(FetchMetadata, RefusalDoesNotWaitForTheBody) {
    auto server = ServerProcess::start();
    HttpConnection connection(server->port());
    connection.send("POST /api/scan HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n"
                    "Sec-Fetch-Mode: no-cors\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{");
    const auto response = connection.receive_within(std::chrono::seconds(5));
    ASSERT_TRUE(response) << "the refusal waited for the body";
    EXPECT_EQ(response->status, 403u);
}

}  // namespace
