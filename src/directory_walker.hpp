#pragma once
// Folder listings read with POSIX calls: the entry type comes from the listing itself (no
// status call per file), subfolders are opened relative to their parent, links are never
// followed, and names beginning with "." are neither reported nor entered.

#include <string>
#include <string_view>
#include <system_error>

namespace glimmerdeck {

// Receives what a listing meets, in the order it meets it.
class WalkVisitor {
public:
    // A folder whose listing begins, named by its last component (empty for the root). Every
    // file and folder met until the matching folder_done lies inside it.
    virtual void folder_opened(std::string_view name) = 0;
    virtual void folder_done() = 0;
    // A regular file. `folder` is its parent's path relative to the root, native bytes,
    // empty for the root itself and otherwise ending in "/".
    virtual void file(std::string_view folder, std::string_view name) = 0;
    // A problem that did not stop the walk, described for the user.
    virtual void error(std::string description) = 0;

protected:
    ~WalkVisitor() = default;
};

// Walks `root` (canonical, absolute) and all its subfolders, depth first. A root whose own
// name begins with "." yields nothing.
void walk_tree(const std::string& root, WalkVisitor& visitor);

// Lists the regular files directly inside `root`. Entries that cannot be read are skipped
// silently and `visitor.error` is never called; only a listing that cannot be opened fails.
std::error_code list_folder(const std::string& root, WalkVisitor& visitor);

}  // namespace glimmerdeck
