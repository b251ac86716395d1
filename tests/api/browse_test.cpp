// GET /api/browse against the real server: HOME rules, listings and refusals.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"
#include "unprivileged_user.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace test_support;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// One /api/browse answer, with parent left empty for "/".
struct Listing {
    std::string current;
    std::optional<std::string> parent;
    Pairs roots;           // name, path
    Pairs subdirectories;  // name, path
};

Pairs name_path_pairs(const json::value& array) {
    Pairs pairs;
    for (const auto& entry : array.as_array())
        pairs.emplace_back(std::string(entry.at("name").as_string()), std::string(entry.at("path").as_string()));
    return pairs;
}

Listing parse_listing(const HttpResponse& response) {
    EXPECT_EQ(response.status, 200u) << response.body;
    EXPECT_EQ(response.header("content-type"), "application/json");
    const json::object body = json::parse(response.body).as_object();
    std::vector<std::string> keys;
    for (const auto& field : body) keys.emplace_back(field.key());
    // The JSON keys must come in exactly this order, because a Boost.JSON object keeps insertion
    // order.
    EXPECT_EQ(keys, (std::vector<std::string>{"current", "parent", "roots", "subdirectories"}));
    Listing listing;
    listing.current = body.at("current").as_string();
    // A JSON null parent becomes nullopt; any other value must be a string.
    if (!body.at("parent").is_null()) listing.parent = std::string(body.at("parent").as_string());
    listing.roots = name_path_pairs(body.at("roots"));
    listing.subdirectories = name_path_pairs(body.at("subdirectories"));
    return listing;
}

std::string api_error(const HttpResponse& response) {
    return std::string(json::parse(response.body).as_object().at("error").as_string());
}

class Browse : public ::testing::Test {
protected:
    void start(std::map<std::string, std::optional<std::string>> env, fs::path working_directory = {}) {
        LaunchOptions options;
        options.env = std::move(env);
        // An empty directory means the server runs in the tree root, so relative paths resolve
        // against it.
        options.working_directory = working_directory.empty() ? tree_.root().string() : working_directory.string();
        options.run_as = run_as_;
        server_ = ServerProcess::start(options);
    }
    // An empty query sends the bare path without a trailing '?'.
    HttpResponse browse(std::string_view query = "") {
        return send_request(server_->port(), "GET", query.empty() ? "/api/browse" : "/api/browse?" + std::string(query));
    }
    std::string at(std::string_view relative) const { return (tree_.root() / relative).string(); }

    TempTree tree_;
    std::unique_ptr<ServerProcess> server_;
    std::optional<uid_t> run_as_;
};

// Without a `path`, browsing starts in HOME/Pictures, HOME, the working directory or "/".
struct StartCase {
    std::string label;
    // A value starting with byte 0xFF is passed to HOME as is, not placed under the tree, so HOME
    // holds bytes that are not UTF-8.
    std::optional<std::string> home;  // relative to the tree; nullopt: unset
    std::vector<std::string> folders;  // made before the start
    std::string expected_current;      // relative to the tree
    Pairs expected_roots;              // paths relative to the tree
};

class BrowseStart : public Browse, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BrowseStart, PicksTheStartingFolderAndShortcuts) {
    const StartCase& c = GetParam();
    tree_.folder("work");
    for (const auto& folder : c.folders) tree_.folder(folder);
    // HOME starts out unset and is only set when the case gives one.
    std::map<std::string, std::optional<std::string>> env{{"HOME", std::nullopt}};
    if (c.home) env["HOME"] = c.home->starts_with('\xFF') ? *c.home : at(*c.home);
    start(env, tree_.root() / "work");

    const Listing listing = parse_listing(browse());
    // "/" is compared literally; every other expected folder is placed under the tree.
    EXPECT_EQ(listing.current, c.expected_current == "/" ? "/" : at(c.expected_current));
    Pairs expected_roots;
    for (const auto& [name, path] : c.expected_roots) expected_roots.emplace_back(name, at(path));
    EXPECT_EQ(listing.roots, expected_roots);
}

// Each case's label becomes the name of its test instance.
INSTANTIATE_TEST_SUITE_P(Cases, BrowseStart, ::testing::Values(
    StartCase{"pictures_under_home", "home", {"home/Pictures", "home/Downloads"}, "home/Pictures",
              {{"Home", "home"}, {"Pictures", "home/Pictures"}, {"Downloads", "home/Downloads"}}},
    StartCase{"home_without_pictures", "home", {"home/Desktop"}, "home",
              {{"Home", "home"}, {"Desktop", "home/Desktop"}}},
    StartCase{"home_with_trailing_slash", "home/", {"home/Pictures"}, "home/Pictures",
              {{"Home", "home/"}, {"Pictures", "home/Pictures"}}},
    StartCase{"home_unset", std::nullopt, {"home/Pictures"}, "work", {}},
    StartCase{"home_not_utf8", "\xFF", {}, "work", {}}),
    [](const testing::TestParamInfo<StartCase>& row) { return row.param.label; });

TEST_F(Browse, PicturesMayBeAnyKindOfObject) {
    tree_.folder("home");
    tree_.file("home/Pictures", "not a folder");
    start({{"HOME", at("home")}});
    // A file counts as existing, so it is chosen, and then it is no folder.
    const auto response = browse();
    // A file named Pictures still counts as existing, so it is chosen as the start and then
    // refused as no folder.
    EXPECT_EQ(response.status, 400u);
    EXPECT_EQ(api_error(response), "Path is not a directory");
}

TEST_F(Browse, MissingHomeStillGivesTheHomeShortcut) {
    tree_.folder("listing");
    start({{"HOME", at("nowhere")}});
    const Listing listing = parse_listing(browse("path=" + at("listing")));
    // The Home shortcut is listed even though its folder does not exist.
    EXPECT_EQ(listing.roots, (Pairs{{"Home", at("nowhere")}}));

    // A HOME that does not exist is not skipped in favour of the working directory, so browsing
    // without a path fails.
    const auto start_folder = browse();
    EXPECT_EQ(start_folder.status, 400u);
    EXPECT_TRUE(api_error(start_folder).starts_with("Invalid path: ")) << start_folder.body;
}

TEST_F(Browse, LostWorkingDirectoryFallsBackToTheRoot) {
    tree_.folder("work");
    start({{"HOME", std::nullopt}}, tree_.root() / "work");
    // The server's working directory vanishes after start, so the next fallback, "/", is used.
    fs::remove(tree_.root() / "work");
    const Listing listing = parse_listing(browse());
    EXPECT_EQ(listing.current, "/");
    EXPECT_EQ(listing.parent, std::nullopt);
}

TEST_F(Browse, ListsRealSubfoldersInNaturalOrder) {
    for (const char* folder : {"pics/img10", "pics/img9", "pics/img2", "pics/.git", "pics/.cache", "elsewhere"})
        tree_.folder(folder);
    tree_.file("pics/img1.jpg");
    // Symlinks are left out whether they point inside, outside or nowhere; so are hidden folders
    // and files.
    fs::create_directory_symlink("img2", tree_.root() / "pics/linked");
    fs::create_directory_symlink("../elsewhere", tree_.root() / "pics/outward");
    fs::create_symlink("missing", tree_.root() / "pics/broken");
    start({{"HOME", at("home")}});

    const Listing listing = parse_listing(browse("path=" + at("pics")));
    EXPECT_EQ(listing.current, at("pics"));
    EXPECT_EQ(listing.parent, tree_.root().string());
    // Natural order puts img9 before img10, where byte order would give img10, img2, img9.
    EXPECT_EQ(listing.subdirectories,
              (Pairs{{"img2", at("pics/img2")}, {"img9", at("pics/img9")}, {"img10", at("pics/img10")}}));
}

TEST_F(Browse, NamesThatAreNotUtf8AreSentLossily) {
    tree_.folder("odd/caf\xE9");
    start({});
    const Listing listing = parse_listing(browse("path=" + at("odd")));
    // The 0xE9 byte becomes U+FFFD, EF BF BD in UTF-8, in both the name and the path.
    EXPECT_EQ(listing.subdirectories, (Pairs{{"caf\xEF\xBF\xBD", at("odd") + "/caf\xEF\xBF\xBD"}}));
}

TEST_F(Browse, PathIsCanonicalisedOrRefused) {
    tree_.folder("pics/with space");
    tree_.folder("home/Pictures");
    tree_.file("pics/photo.jpg");
    fs::create_directory_symlink("pics", tree_.root() / "shortcut");
    start({{"HOME", at("home")}});
    struct Found {
        std::string query;
        std::string current;
    };
    // Relative paths resolve against the working directory, '+' and %20 decode to a space, and a
    // value that is only whitespace counts as no path, giving the start folder.
    for (const Found& c : std::vector<Found>{
             {"path=pics", at("pics")},                                  // relative to the working directory
             {"path=./pics/../pics/", at("pics")},
             {"path=shortcut", at("pics")},                              // links resolved
             {"path=pics/with+space", at("pics/with space")},
             {"path=pics/with%20space", at("pics/with space")},
             {"path=%20%20", at("home/Pictures")},                       // blank means no path
             {"path=+%09+", at("home/Pictures")},
             {"path=", at("home/Pictures")},
             {"", at("home/Pictures")},
             {"path=/", "/"}}) {
        SCOPED_TRACE(c.query);
        const Listing listing = parse_listing(browse(c.query));
        EXPECT_EQ(listing.current, c.current);
        // Only "/" has no parent.
        if (c.current == "/") {
            EXPECT_EQ(listing.parent, std::nullopt);
        }
    }

    const auto file = browse("path=pics/photo.jpg");
    EXPECT_EQ(file.status, 400u);
    EXPECT_EQ(api_error(file), "Path is not a directory");

    const auto missing = browse("path=" + at("missing"));
    EXPECT_EQ(missing.status, 400u);
    // os error 2 is ENOENT, the error for a missing path.
    EXPECT_EQ(api_error(missing), "Invalid path: No such file or directory (os error 2)");

    // A path with spaces around a real name is taken untrimmed, and such a folder does not exist.
    const auto padded = browse("path=+pics+");
    EXPECT_EQ(padded.status, 400u);
    EXPECT_TRUE(api_error(padded).starts_with("Invalid path: ")) << padded.body;

    // A repeated parameter is refused before the handler runs, with a plain-text body instead of
    // the JSON error.
    const auto twice = browse("path=pics&path=home");
    EXPECT_EQ(twice.status, 400u);
    EXPECT_TRUE(twice.body.starts_with("Failed to deserialize query string")) << twice.body;
}

TEST_F(Browse, UnlistableFolderGivesAnEmptyList) {
    const Unprivileged user = unprivileged_user();
    if (!user.possible) GTEST_SKIP() << "cannot test permissions: " << user.why_not;
    // The other user must be able to reach the tree, but not list the locked folder.
    open_for_everyone(tree_.root());
    tree_.folder("locked/inner");
    fs::permissions(tree_.root() / "locked", fs::perms::none);
    // The server runs as another user because root ignores these permissions.
    run_as_ = user.run_as;
    start({{"HOME", at("home")}});

    const Listing listing = parse_listing(browse("path=" + at("locked")));
    EXPECT_EQ(listing.current, at("locked"));
    EXPECT_EQ(listing.parent, tree_.root().string());
    // A folder that can be found but not read gives an empty list rather than an error.
    EXPECT_TRUE(listing.subdirectories.empty());
    EXPECT_EQ(listing.roots, (Pairs{{"Home", at("home")}}));
}

}  // namespace
