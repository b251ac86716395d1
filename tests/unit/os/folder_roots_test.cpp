// The --root folders: what they admit and which texts they refuse.

#include "os/folder_roots.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace glimmerdeck;

// Each test gets a fresh folder under the system temporary directory. It holds pics/trip, pics2,
// videos, a plain file and a symbolic link to pics, and TearDown removes all of it.
class FolderRootsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable buffer, which
        // pattern.data() provides.
        std::string pattern = (fs::temp_directory_path() / "roots-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // canonical resolves any links in the temporary directory's own path, so base_ compares
        // equal to the canonical folders that FolderRoots reports.
        base_ = fs::canonical(pattern);
        fs::create_directories(base_ / "pics" / "trip");
        fs::create_directories(base_ / "pics2");
        fs::create_directories(base_ / "videos");
        std::ofstream(base_ / "file.txt") << "x";
        // The link lets the tests tell a path that reaches pics through a link apart from pics
        // itself.
        fs::create_directory_symlink(base_ / "pics", base_ / "link-to-pics");
    }
    void TearDown() override { fs::remove_all(base_); }

    // Builds root texts as plain strings, the form in which folder_roots_from receives them.
    std::string at(const std::string& relative) const { return (base_ / relative).string(); }

    fs::path base_;
};

TEST_F(FolderRootsTest, AdmitsWhatLiesInsideWholeComponents) {
    const FolderRoots roots({base_ / "pics", base_ / "videos"});
    // pics2 shows that the shared prefix "pics" is not enough, because admission goes by whole
    // path components. base_ and "/" are parents of the roots, not inside them.
    const std::pair<fs::path, bool> cases[] = {
        {base_ / "pics", true},          {base_ / "pics" / "trip", true}, {base_ / "videos" / "a.mp4", true},
        {base_ / "pics2", false},        {base_, false},                  {"/", false},
        {base_ / "link-to-pics", false},  // not canonical: callers resolve links first
    };
    for (const auto& [path, admitted] : cases) EXPECT_EQ(roots.admits(path), admitted) << path;
    EXPECT_TRUE(roots.is_root(base_ / "videos"));
    EXPECT_FALSE(roots.is_root(base_ / "pics" / "trip"));
}

TEST_F(FolderRootsTest, UnconfinedAdmitsEverything) {
    const FolderRoots roots;
    EXPECT_FALSE(roots.confined());
    EXPECT_TRUE(roots.admits("/etc"));
}

TEST_F(FolderRootsTest, RootTextsBecomeCanonicalFolders) {
    // "pics/../videos" must resolve to videos and the link must resolve to pics, and the order of
    // the texts is kept.
    const auto roots = folder_roots_from({at("pics/../videos"), at("link-to-pics")});
    // On refusal the variant holds a message, which is printed here to explain the failure.
    ASSERT_TRUE(std::holds_alternative<FolderRoots>(roots)) << std::get<std::string>(roots);
    EXPECT_EQ(std::get<FolderRoots>(roots).folders(), (std::vector<fs::path>{base_ / "videos", base_ / "pics"}));
}

TEST_F(FolderRootsTest, RefusesMissingFilesAndTwins) {
    // Each case pairs root texts with a fragment of the expected message. "pics/" and the link
    // both canonicalise to pics, so either one counts as a twin of pics.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{at("missing")}, "cannot be used"},
        {{at("file.txt")}, "is not a folder"},
        {{at("pics"), at("link-to-pics")}, "names the same folder as"},
        {{at("pics"), at("pics/")}, "names the same folder as"},
        {{""}, "empty"},
    };
    for (const auto& [texts, message] : cases) {
        const auto roots = folder_roots_from(texts);
        // texts.back() identifies the failing case in the message.
        ASSERT_TRUE(std::holds_alternative<std::string>(roots)) << texts.back();
        EXPECT_NE(std::get<std::string>(roots).find(message), std::string::npos) << std::get<std::string>(roots);
    }
}

TEST_F(FolderRootsTest, DefaultRootIsTheStartFolderElseHome) {
    // HOME is changed for this test and afterwards restored, or unset again if it was unset, so
    // later tests see the original environment.
    const char* saved = std::getenv("HOME");
    const std::string saved_home = saved ? saved : "";
    ::setenv("HOME", at("videos").c_str(), 1);
    // A start folder that exists becomes the only root. With no start folder, or with a missing
    // one, the root falls back to HOME, which here is videos.
    EXPECT_EQ(default_folder_roots(at("pics/trip")).folders(), std::vector<fs::path>{base_ / "pics" / "trip"});
    EXPECT_EQ(default_folder_roots(std::nullopt).folders(), std::vector<fs::path>{base_ / "videos"});
    EXPECT_EQ(default_folder_roots(at("missing")).folders(), std::vector<fs::path>{base_ / "videos"});
    if (saved) ::setenv("HOME", saved_home.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
