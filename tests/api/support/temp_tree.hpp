#pragma once
// A temporary folder tree for one test, removed afterwards.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Writes a file (parent folders made as needed) and returns its full path.
    std::filesystem::path file(std::string_view relative, std::string_view content = "x");
    std::filesystem::path folder(std::string_view relative);

private:
    std::filesystem::path root_;
};

}  // namespace test_support
