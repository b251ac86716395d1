// A folder swapped for a link while a very deep tree is walked never leads the walk outside.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "scan/directory_walker.hpp"

namespace glimmerdeck {
namespace {

namespace fs = std::filesystem;

constexpr int depth = 80;      // well below the depth at which folders are closed once listed
constexpr int swapped = 66;    // a folder between the deepest open one and the next to open
constexpr int trigger = 70;    // the swap happens while this folder is listed

std::string chain(int from, int to) {
    std::string path;
    for (int level = from; level <= to; ++level) path += (path.empty() ? "" : "/") + ("d" + std::to_string(level));
    return path;
}

// Records what the walk reports, and swaps folder d66 for a link to `outside` as soon as the
// walk enters d70: the walk has opened d66 by then, but not what lies below d70.
class SwappingVisitor final : public WalkVisitor {
public:
    SwappingVisitor(fs::path swapped_folder, fs::path outside, fs::path parked)
        : swapped_folder_(std::move(swapped_folder)), outside_(std::move(outside)), parked_(std::move(parked)) {}

    void folder_opened(std::string_view name) override {
        if (name != "d" + std::to_string(trigger) || done_) return;
        fs::rename(swapped_folder_, parked_);
        fs::create_directory_symlink(outside_, swapped_folder_);
        done_ = true;
    }
    void folder_done() override {}
    void file(std::string_view folder, std::string_view name) override { files.push_back(std::string(folder) + std::string(name)); }
    void error(std::string description) override { errors.push_back(std::move(description)); }

    std::vector<std::string> files;
    std::vector<std::string> errors;

private:
    fs::path swapped_folder_, outside_, parked_;
    bool done_ = false;
};

TEST(DirectoryWalker, FolderSwappedForALinkDeepInTheTreeIsNotFollowed) {
    std::string pattern = (fs::temp_directory_path() / "walker-swap-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path base = fs::canonical(pattern);
    const fs::path root = base / "root";
    const fs::path inside = root / "top" / chain(1, depth);
    fs::create_directories(inside);
    std::ofstream(inside / "inside.jpg");
    // The same folder names outside, ending in a file the walk must never report.
    const fs::path outside = base / "outside";
    fs::create_directories(outside / chain(swapped + 1, depth));
    std::ofstream(outside / chain(swapped + 1, depth) / "secret.jpg");

    SwappingVisitor visitor(root / "top" / chain(1, swapped), outside, base / "parked");
    auto walk_root = list_walk_root(root.string(), visitor);
    ASSERT_TRUE(walk_root.has_value());
    ASSERT_EQ(walk_root->subfolders(), std::vector<std::string>{"top"});
    walk_root->walk_subfolder(0, visitor);

    for (const std::string& file : visitor.files) EXPECT_EQ(file.find("secret"), std::string::npos) << file;
    ASSERT_FALSE(visitor.errors.empty());
    EXPECT_NE(visitor.errors.front().find("IO error for operation on " + (root / "top").string()), std::string::npos)
        << visitor.errors.front();

    std::error_code ignored;
    fs::remove_all(base, ignored);
}

}  // namespace
}  // namespace glimmerdeck
