#pragma once
// Folder listings read with POSIX calls: the entry type comes from the listing itself (no
// status call per file), subfolders are opened relative to their parent, links are never
// followed, and names beginning with "." are neither reported nor entered.

#include <dirent.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "scan/scan_control.hpp"

namespace glimmerdeck {

// Receives what a listing meets, in the order it meets it.
class WalkVisitor {
public:
    // A folder whose listing begins, named by its last component (empty for the root). Every
    // file and folder met until the matching folder_done lies inside it, and its own files all
    // come before the first of its subfolders is opened.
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

// The root of a recursive walk, once its own listing is done. Its subfolders are walked
// one by one, each with everything below it, depth first; different subfolders may be walked
// on different threads at the same time, each into its own visitor.
class WalkRoot {
public:
    WalkRoot(std::string root, DIR* listing, std::vector<std::string> subfolders, const ScanControl& control);

    // The root's subfolders in the order the listing gave them.
    const std::vector<std::string>& subfolders() const { return subfolders_; }
    // Walks subfolder `index`; the visitor sees it as a folder of its own, and paths relative
    // to the root.
    void walk_subfolder(std::size_t index, WalkVisitor& visitor) const;

private:
    std::string root_;
    struct CloseFolder {
        void operator()(DIR* dir) const;
    };

    std::unique_ptr<DIR, CloseFolder> listing_;
    std::vector<std::string> subfolders_;
    ScanControl control_;
};

// Lists `root` (canonical, absolute) itself: its files and problems go to the visitor, inside
// one folder_opened/folder_done pair. Nothing when the root's own name begins with "." or it
// cannot be opened (which the visitor is told). Every walk throws ScanStopped at the first
// entry after `control` says stop.
std::optional<WalkRoot> list_walk_root(const std::string& root, WalkVisitor& visitor, const ScanControl& control = {});

// Lists the regular files directly inside `root`. Entries that cannot be read are skipped
// silently and `visitor.error` is never called; only a listing that cannot be opened fails.
std::error_code list_folder(const std::string& root, WalkVisitor& visitor, const ScanControl& control = {});

}  // namespace glimmerdeck
