// The PATH argument: a folder to show, or a media file to start the show at.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Every usage error is expected to end with this trailer; for errors whose wording comes from the
// argument parser it is the only part of the error text that is checked.
const std::string run_help = "Run with --help for more information.\n";

// One folder with pictures beside it and below it, and a file that is not media.
struct Pictures {
    // The constructor makes four media files (a.jpg, b.png and c.mp4 in pics, and d.jpg one level
    // down in pics/deeper) and one non-media file, notes.txt. A scan of the whole folder with
    // subfolders therefore finds 4 items, and the level of a single file finds 3.
    TempTree tree;
    Pictures() {
        tree.file("pics/a.jpg");
        tree.file("pics/b.png");
        tree.file("pics/c.mp4");
        tree.file("pics/deeper/d.jpg");
        tree.file("pics/notes.txt");
    }
};

// The server starts in the tree's root, so relative arguments such as "pics/b.png" resolve inside
// the tree.
LaunchOptions in_folder(const TempTree& tree, std::vector<std::string> args) {
    LaunchOptions options;
    options.working_directory = tree.root().string();
    options.args = std::move(args);
    return options;
}

// Collects each "relative_path" value of the initial scan in response order, each followed by one
// space, which is why the expected strings end in a space. The pattern stops at the first quote,
// so a value holding an escaped quote would be cut short.
std::string initial_names(std::uint16_t port) {
    const HttpResponse answer = send_request(port, "GET", "/api/scan/initial");
    std::string names;
    const std::regex name(R"re("relative_path":"([^"]*)")re");
    for (std::sregex_iterator it(answer.body.begin(), answer.body.end(), name), end; it != end; ++it)
        names += (*it)[1].str() + " ";
    return names;
}

TEST(PathArgument, FolderIsScannedWithItsSubfolders) {
    Pictures pictures;
    auto server = ServerProcess::start(in_folder(pictures.tree, {"./pics"}));
    // Only the text before the first '=' is compared, so nothing printed after that character is
    // fixed here. If the output has no '=', find returns npos and the whole output is compared.
    EXPECT_EQ(server->out().substr(0, server->out().find('=')),
              "Found 4 media items in initial directory: ./pics\n");
    // A folder argument prints no start link, unlike a media-file argument.
    EXPECT_THAT(server->out(), Not(HasSubstr("Starting the show at")));
    // With a folder argument the listing reaches into subfolders, so deeper/d.jpg comes last.
    EXPECT_EQ(initial_names(server->port()), "a.jpg b.png c.mp4 deeper/d.jpg ");
}

TEST(PathArgument, MediaFileShowsItsFolderFromThatFile) {
    Pictures pictures;
    struct Case {
        std::string path, folder_shown;
        int index;
    };
    // The absolute case checks that the folder is printed as it was given, here absolute, rather
    // than relative to the working directory.
    const std::string absolute = (pictures.tree.root() / "pics").string();
    // Each index is the file's position in its folder's listing: a.jpg 0, b.png 1, c.mp4 2.
    // notes.txt and the deeper subfolder take no place in it.
    for (const Case& c : {Case{"pics/b.png", "pics", 1}, Case{"pics/c.mp4", "pics", 2},
                          Case{absolute + "/a.jpg", absolute, 0}}) {
        auto server = ServerProcess::start(in_folder(pictures.tree, {c.path}));
        const std::string port = std::to_string(server->port());
        // The output is taken only once the start-link line has been printed, so both expectations
        // below see the complete start-up text.
        const std::string out = server->wait_out("Starting the show at");
        EXPECT_THAT(out, HasSubstr("Found 3 media items in initial directory: " + c.folder_shown + "\n")) << c.path;
        EXPECT_THAT(out, HasSubstr(" Starting the show at: http://127.0.0.1:" + port + "/#/s/initial/" +
                                   std::to_string(c.index) + "\n"))
            << c.path;
        // Only the file's own folder: subfolders are not part of a picture's show.
        EXPECT_EQ(initial_names(server->port()), "a.jpg b.png c.mp4 ") << c.path;
    }
}

TEST(PathArgument, FileInTheWorkingFolderShowsThatFolder) {
    Pictures pictures;
    LaunchOptions options = in_folder(pictures.tree, {"b.png"});
    // The working directory is moved into pics, so the bare name "b.png" is found there and the
    // folder is reported as ".".
    options.working_directory = (pictures.tree.root() / "pics").string();
    auto server = ServerProcess::start(options);
    EXPECT_THAT(server->wait_out("Starting the show at"), HasSubstr("Found 3 media items in initial directory: .\n"));
    // b.png is the second media item in pics, so the show starts at index 1.
    EXPECT_THAT(server->out(), HasSubstr("/#/s/initial/1\n"));
}

TEST(PathArgument, WhatCannotBeShownIsAUsageError) {
    Pictures pictures;
    ::mkfifo((pictures.tree.root() / "pics/pipe.jpg").c_str(), 0600);
    struct Case {
        std::vector<std::string> args;
        std::string err;  // empty: only the status is fixed (the parser's own text)
    };
    // A trailing slash after a file fails with ENOTDIR (os error 20). A folder given twice, or
    // given both positionally and with --dir, is refused by the parser itself, so only its trailer
    // is checked.
    const std::vector<Case> cases = {
        {{"pics/missing.jpg"}, "Error: Cannot open 'pics/missing.jpg': No such file or directory (os error 2)\n" + run_help},
        {{"no-such-folder"}, "Error: Cannot open 'no-such-folder': No such file or directory (os error 2)\n" + run_help},
        {{"pics/notes.txt"}, "Error: 'pics/notes.txt' is not a folder, a picture or an MP4 video\n" + run_help},
        {{"pics/pipe.jpg"}, "Error: 'pics/pipe.jpg' is not a folder, a picture or an MP4 video\n" + run_help},
        {{"pics/a.jpg/"}, "Error: Cannot open 'pics/a.jpg/': Not a directory (os error 20)\n" + run_help},
        {{"pics", "--dir", "pics"}, ""},
        {{"pics", "pics"}, ""},
    };
    for (const Case& c : cases) {
        LaunchOptions options = in_folder(pictures.tree, c.args);
        const ExitResult result = run_to_exit(options);
        // Every refusal exits with status 2 and writes nothing to standard output.
        EXPECT_EQ(result.status, 2) << c.args[0];
        EXPECT_EQ(result.out, "") << c.args[0];
        if (!c.err.empty()) EXPECT_EQ(result.err, c.err);
        else EXPECT_THAT(result.err, HasSubstr(run_help)) << c.args[0];
    }
}

}  // namespace
