// --root confines browsing, scanning and media; the usage errors of --root and --dir.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <boost/json/parse.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace test_support;
using ::testing::HasSubstr;

std::string error_text(const HttpResponse& response) {
    return std::string(json::parse(response.body).as_object().at("error").as_string());
}

// A tree with a shared folder, a secret folder beside it, and links from inside to outside.
class FolderRoots : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.file("shared/pics/one.jpg");
        tree_.file("shared/pics/trip/two.jpg");
        tree_.file("shared2/other.jpg");
        tree_.file("secret/private.jpg");
        fs::create_directory_symlink(tree_.root() / "secret", tree_.root() / "shared/pics/way-out");
        fs::create_symlink(tree_.root() / "secret/private.jpg", tree_.root() / "shared/pics/leak.jpg");
        shared_ = fs::canonical(tree_.root() / "shared");
    }
    void start(std::vector<std::string> args) {
        LaunchOptions options;
        options.args = std::move(args);
        options.env = {{"HOME", at("shared")}};
        server_ = ServerProcess::start(options);
    }
    std::string at(std::string_view relative) const { return (tree_.root() / relative).string(); }
    HttpResponse browse(std::string_view path) {
        return send_request(server_->port(), "GET", "/api/browse?path=" + std::string(path));
    }
    HttpResponse scan(std::string_view path) {
        return post_scan(server_->port(), R"({"path":)" + json_quote(path) + R"(,"recursive":true})");
    }

    TempTree tree_;
    fs::path shared_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(FolderRoots, WaysOutAreRefusedForBrowseAndScan) {
    start({"--root", at("shared")});
    const std::string ways_out[] = {
        at("secret"), at("shared/.."), at("shared/pics/../../secret"), at("shared/pics/way-out"),
        at("shared2"), "/", "/etc",
    };
    for (const std::string& path : ways_out) {
        const HttpResponse listed = browse(path);
        EXPECT_EQ(listed.status, 403u) << path;
        EXPECT_THAT(error_text(listed), HasSubstr("--root")) << path;
        const HttpResponse scanned = scan(path);
        EXPECT_EQ(scanned.status, 403u) << path;
        EXPECT_THAT(error_text(scanned), HasSubstr("--root")) << path;
    }
}

TEST_F(FolderRoots, InsideTheRootsAllWorks) {
    start({"--root", at("shared"), "--root", at("shared2")});
    for (const std::string& path : {at("shared"), at("shared/pics/trip/.."), at("shared2")}) {
        EXPECT_EQ(browse(path).status, 200u) << path;
        EXPECT_EQ(scan(path).status, 200u) << path;
    }
}

TEST_F(FolderRoots, ScansNeitherListNorServeWhatLinksLeadTo) {
    start({"--root", at("shared")});
    const HttpResponse scanned = scan(at("shared/pics"));
    ASSERT_EQ(scanned.status, 200u);
    const json::object body = json::parse(scanned.body).as_object();
    std::vector<std::string> names;
    for (const auto& item : body.at("items").as_array()) names.emplace_back(item.at("relative_path").as_string());
    EXPECT_EQ(names, (std::vector<std::string>{"one.jpg", "trip/two.jpg"}));

    // The folder of a scan turned into a link to the secret folder: its media stays closed.
    const std::string scan_id(body.at("scan_id").as_string());
    fs::rename(tree_.root() / "shared/pics/trip", tree_.root() / "shared/pics/trip-moved");
    fs::create_directory_symlink(tree_.root() / "secret", tree_.root() / "shared/pics/trip");
    fs::rename(tree_.root() / "secret/private.jpg", tree_.root() / "secret/two.jpg");
    const HttpResponse media = send_request(server_->port(), "GET", "/api/media/" + scan_id + "/1");
    EXPECT_EQ(media.status, 403u) << media.body;
}

TEST_F(FolderRoots, ListingStopsAtTheRootsAndOffersThemAsShortcuts) {
    start({"--root", at("shared/pics"), "--root", at("shared2")});
    const HttpResponse first = send_request(server_->port(), "GET", "/api/browse");
    ASSERT_EQ(first.status, 200u) << first.body;
    const json::object listing = json::parse(first.body).as_object();
    // HOME is the shared folder's parent, outside the roots: the listing starts at the first root.
    EXPECT_EQ(listing.at("current").as_string(), (shared_ / "pics").string());
    EXPECT_TRUE(listing.at("parent").is_null());
    std::vector<std::pair<std::string, std::string>> shortcuts;
    for (const auto& entry : listing.at("roots").as_array())
        shortcuts.emplace_back(entry.at("name").as_string(), entry.at("path").as_string());
    EXPECT_EQ(shortcuts, (std::vector<std::pair<std::string, std::string>>{
                             {"pics", (shared_ / "pics").string()},
                             {"shared2", fs::canonical(tree_.root() / "shared2").string()}}));
    // Below a root the parent is there as usual.
    const json::object trip = json::parse(browse(at("shared/pics/trip")).body).as_object();
    EXPECT_EQ(trip.at("parent").as_string(), (shared_ / "pics").string());
}

TEST_F(FolderRoots, HomeRootIsNamedHome) {
    start({"--root", at("shared")});
    const json::object listing = json::parse(send_request(server_->port(), "GET", "/api/browse").body).as_object();
    const auto& first = listing.at("roots").as_array().at(0).as_object();
    EXPECT_EQ(first.at("name").as_string(), "Home");
    EXPECT_EQ(first.at("path").as_string(), shared_.string());
}

TEST_F(FolderRoots, WithoutRootsLoopbackBrowsesEverywhere) {
    start({});
    EXPECT_EQ(browse(at("secret")).status, 200u);
    EXPECT_EQ(browse("/").status, 200u);
    EXPECT_EQ(scan(at("shared/..")).status, 200u);
}

TEST_F(FolderRoots, BadRootsAndStartFoldersAreUsageErrors) {
    tree_.file("a-file.txt");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--root", at("missing")}, "--root: '" + at("missing") + "' cannot be used"},
        {{"--root", at("a-file.txt")}, "is not a folder"},
        {{"--root", at("shared"), "--root", at("shared/pics/..")}, "names the same folder as"},
        {{"--root", at("shared/pics"), "--dir", at("secret")}, "--dir: '" + at("secret") + "' lies outside every --root folder"},
        {{"--root", at("shared/pics"), "--dir", at("shared/pics/way-out")}, "lies outside every --root folder"},
        {{"--root", at("shared/pics"), "--dir", at("shared/pics/../missing")}, "lies outside every --root folder"},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        options.args = c.args;
        const ExitResult result = run_to_exit(options);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
}

TEST_F(FolderRoots, BeyondLoopbackTheStartFolderIsTheDefaultRoot) {
    LaunchOptions options;
    options.args = {"--host", "0.0.0.0", "--dir", at("shared/pics")};
    options.env = {{"GLIMMERDECK_TOKEN", "a-fixed-token-for-tests"}, {"XDG_RUNTIME_DIR", tree_.root().string()},
                   {"HOME", at("shared")}};
    server_ = ServerProcess::start(options);
    EXPECT_THAT(server_->wait_out(".token\n"),
                HasSubstr(" Only these folders can be browsed and shown:\n   " + (shared_ / "pics").string() + "\n"));
    const std::vector<std::pair<std::string, std::string>> cookie{
        {"Authorization", "Bearer a-fixed-token-for-tests"}};
    EXPECT_EQ(send_request(server_->port(), "GET", "/api/browse?path=" + at("shared"), cookie).status, 403u);
    EXPECT_EQ(send_request(server_->port(), "GET", "/api/browse?path=" + at("shared/pics/trip"), cookie).status, 200u);
}

TEST_F(FolderRoots, BeyondLoopbackWithoutAStartFolderHomeIsShared) {
    LaunchOptions options;
    options.args = {"--host", "0.0.0.0"};
    options.env = {{"HOME", at("shared")}, {"XDG_RUNTIME_DIR", tree_.root().string()}};
    server_ = ServerProcess::start(options);
    EXPECT_THAT(server_->wait_out(".token\n"),
                HasSubstr(" Only these folders can be browsed and shown:\n   " + shared_.string() + "\n"));
}

}  // namespace
