// Temporary folder trees for one test.

#include "temp_tree.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace test_support {

// mkdtemp fills the XXXXXX in place inside pattern's buffer and creates the folder private to its
// owner. canonical then yields an absolute path with symlinks resolved.
TempTree::TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glimmerdeck-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = std::filesystem::canonical(pattern);
}

// Errors are ignored throughout, since a destructor must not throw. Adding owner_all to each
// folder lets the iterator descend into it and lets remove_all delete its contents. Symlinks are
// skipped so their targets keep their permissions.
TempTree::~TempTree() {
    std::error_code ignored;
    // Tests may leave folders without permissions; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
}

// relative must not be absolute, because operator/ with an absolute right side discards root_. The
// temporary ofstream truncates any existing file and closes at the end of the statement.
std::filesystem::path TempTree::file(std::string_view relative, std::string_view content) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// create_directories also succeeds when the folder already exists.
std::filesystem::path TempTree::folder(std::string_view relative) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace test_support
