// The directory scanner on small folder trees.

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "scan/scanner.hpp"

namespace glimmerdeck {
namespace {

namespace fs = std::filesystem;

// A folder tree under the system's temporary folder, removed afterwards. It is readable by
// everyone so that a scan can also run without privileges.
class TempTree {
public:
    TempTree() {
        // mkdtemp replaces the XXXXXX in place, which is why the buffer is passed as
        // pattern.data().
        std::string pattern = (fs::temp_directory_path() / "scanner-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // canonical resolves any symlink in the temp path, so the root can be compared with the
        // canonical root the scanner stores.
        root_ = fs::canonical(pattern);
        fs::permissions(root_, fs::perms(0755));
    }
    // Copies are deleted, so that only one object removes the folder.
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree() {
        std::error_code ignored;
        // Locked folders are reopened, last locked first, so that remove_all can enter them.
        // Errors are ignored, because a destructor must not throw.
        for (auto locked = locked_.rbegin(); locked != locked_.rend(); ++locked)
            fs::permissions(*locked, fs::perms(0755), ignored);
        fs::remove_all(root_, ignored);
    }

    const fs::path& root() const { return root_; }

    // Creates the empty files, making their folders on the way.
    void files(const std::vector<std::string>& relative_paths) const {
        for (const auto& relative : relative_paths) {
            const fs::path path = root_ / relative;
            fs::create_directories(path.parent_path());
            // Constructing the stream creates an empty file, and the temporary closes it at once.
            std::ofstream{path};
        }
    }
    void folder(const std::string& relative) const { fs::create_directories(root_ / relative); }
    void link(const fs::path& target, const std::string& relative) const {
        // The target is stored as given, so a relative target resolves from the link's folder.
        // "missing.jpg" makes a dangling link.
        fs::create_symlink(target, root_ / relative);
    }
    void lock(const std::string& relative) {
        // Removes every permission and remembers the path, so the destructor can restore it.
        fs::permissions(root_ / relative, fs::perms::none);
        locked_.push_back(root_ / relative);
    }

private:
    fs::path root_;
    std::vector<fs::path> locked_;
};

// On failure it records the error and returns an empty result, so the test goes on and reports
// mismatches instead of stopping.
ScanResult scan_ok(const fs::path& root, bool recursive, std::string scan_id = "test") {
    auto outcome = scan_directory(root.native(), recursive, std::move(scan_id));
    if (auto* error = std::get_if<ScanError>(&outcome)) {
        ADD_FAILURE() << "scan of " << root << " failed: " << error->message;
        return {};
    }
    return std::get<ScanResult>(std::move(outcome));
}

std::vector<std::string> relative_paths(const ScanResult& result) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < result.data.size(); ++i) paths.emplace_back(result.data.item(i).relative_path);
    return paths;
}

// Every record of the scan agrees with the others: ids are positions, the name ends the
// relative path, the extension and kind follow the name, and each absolute path is the root
// joined with the relative one.
void expect_consistent(const ScanResult& result) {
    for (std::size_t i = 0; i < result.data.size(); ++i) {
        const ScannedItem item = result.data.item(i);
        EXPECT_EQ(item.id, i);
        EXPECT_TRUE(item.relative_path.ends_with(item.name)) << item.relative_path;
        // The extension is compared with a lowercased copy of the name's tail. For example,
        // "clip.MP4" gives "mp4".
        std::string tail(item.name.substr(item.name.size() - item.extension.size()));
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(tail, item.extension) << item.name;
        EXPECT_EQ(item.kind, item.extension == "mp4" ? MediaKind::video : MediaKind::image) << item.name;
        // The absolute path is the root plus "/" plus the relative path; its file name must be the
        // item's name.
        EXPECT_EQ(result.data.path(i), result.data.root_path.native() + "/" + std::string(item.relative_path));
        EXPECT_EQ(fs::path(result.data.path(i)).filename().native(), item.name);
    }
}

TEST(ScanDirectory, OneLevelScanListsMediaFilesInNaturalOrder) {
    TempTree tree;
    // Left out in a one-level scan: non-media files, names starting with a dot (including ".jpg"),
    // names without an extension, a folder named like a media file, other extensions such as webm,
    // and files in subfolders. "archive.tar.jpg" counts by its last extension.
    tree.files({"img10.jpg", "img2.jpg", "IMG1.PNG", "clip.MP4", "notes.txt", ".hidden.jpg", ".jpg", "photo.",
                "photo", "archive.tar.jpg", "movie.webm", "sub/inner.jpg"});
    tree.folder("folder.jpg");

    const ScanResult result = scan_ok(tree.root(), false, "scan-7");
    expect_consistent(result);
    EXPECT_EQ(result.data.scan_id, "scan-7");
    EXPECT_EQ(result.data.root_path, tree.root());
    EXPECT_TRUE(result.data.warnings.empty());
    EXPECT_EQ(relative_paths(result),
              (std::vector<std::string>{"archive.tar.jpg", "clip.MP4", "IMG1.PNG", "img2.jpg", "img10.jpg"}));

    struct Expected {
        std::string name;
        MediaKind kind;
        std::string extension;
    };
    const std::vector<Expected> expected = {{"archive.tar.jpg", MediaKind::image, "jpg"},
                                            {"clip.MP4", MediaKind::video, "mp4"},
                                            {"IMG1.PNG", MediaKind::image, "png"},
                                            {"img2.jpg", MediaKind::image, "jpg"},
                                            {"img10.jpg", MediaKind::image, "jpg"}};
    ASSERT_EQ(result.data.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.data.item(i).name, expected[i].name);
        EXPECT_EQ(result.data.item(i).kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(result.data.item(i).extension, expected[i].extension) << expected[i].name;
    }
}

TEST(ScanDirectory, RecursiveScanOrdersWholeRelativePathsAndSkipsHiddenFolders) {
    TempTree tree;
    // Folders and files whose names start with a dot are skipped at any depth. Folders without
    // media add nothing. Equal names in different folders are both kept.
    tree.files({"a.jpg", "sub/b.jpg", "sub2/c.jpg", "sub10/d.jpg", ".cache/e.jpg", "sub/.hidden/f.jpg",
                "sub/deeper/x/g.png", "sub2/same.jpg", "sub10/same.jpg", "sub10/.h.jpg", "sub10/readme.md",
                "empty-but-media-less/notes.txt"});
    tree.folder("empty");

    const ScanResult result = scan_ok(tree.root(), true);
    expect_consistent(result);
    EXPECT_TRUE(result.data.warnings.empty());
    // "/" sorts below the digits, so "sub/" comes before "sub2/"
    EXPECT_EQ(relative_paths(result), (std::vector<std::string>{"a.jpg", "sub/b.jpg", "sub/deeper/x/g.png",
                                                                "sub2/c.jpg", "sub2/same.jpg", "sub10/d.jpg",
                                                                "sub10/same.jpg"}));
    EXPECT_EQ(result.data.item(4).name, "same.jpg");
    EXPECT_EQ(result.data.item(6).name, "same.jpg");
}

// Names built to meet in awkward places: digit runs that end at a separator, folder names
// that are prefixes of file names, characters on both sides of "/" and of the digits.
std::string random_name(std::mt19937& random) {
    // Pieces mix digit runs with leading zeros, letters of both cases, and characters on both
    // sides of the digits. "x.jpg" lets a folder name look like a file name.
    static const std::vector<std::string> pieces = {"a", "A", "b", "1", "01", "9", "10", "-", " ", "_", "x.jpg"};
    std::uniform_int_distribution<std::size_t> length(1, 3), piece(0, pieces.size() - 1);
    std::string name;
    for (std::size_t n = length(random); n > 0; --n) name += pieces[piece(random)];
    return name;
}

TEST(ScanDirectory, RecursiveOrderEqualsSortingTheWholeRelativePaths) {
    TempTree tree;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> depth(0, 3), extension(0, 2);
    std::vector<std::string> paths;
    // 300 random paths, each with up to three folders and an upper- or lowercase extension.
    for (int i = 0; i < 300; ++i) {
        std::string path;
        for (int level = depth(random); level > 0; --level) path += random_name(random) + "/";
        path += random_name(random) + (extension(random) == 0 ? ".MP4" : ".jpg");
        paths.push_back(path);
    }
    // a path cannot be both a file and a folder: drop files whose path another one uses as a folder
    std::vector<std::string> files;
    // Removes duplicates, and any file whose path another path needs as a folder, or that lies
    // under another file.
    for (const auto& path : paths) {
        const bool is_folder = std::any_of(paths.begin(), paths.end(),
                                           [&](const std::string& other) { return other.starts_with(path + "/"); });
        const bool under_file = std::any_of(paths.begin(), paths.end(),
                                            [&](const std::string& other) { return path.starts_with(other + "/"); });
        if (!is_folder && !under_file && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
    tree.files(files);

    // The expected order sorts whole relative path strings with natural_cmp, not folder by folder.
    std::sort(files.begin(), files.end(), [](const auto& x, const auto& y) { return natural_cmp(x, y) < 0; });
    const ScanResult result = scan_ok(tree.root(), true);
    expect_consistent(result);
    EXPECT_EQ(relative_paths(result), files);
}

// Enough files for the scan to split its sorting and building between two threads.
TEST(ScanDirectory, LargeScansKeepTheirRecordsInStep) {
    TempTree tree;
    std::mt19937 random(11);
    std::vector<std::string> files;
    // The running index i makes every name unique even when the random number repeats. Every third
    // file (i % 3 == 0) is a video.
    for (int i = 0; i < 5000; ++i)
        files.push_back("album " + std::to_string(i % 37) + "/IMG_" + std::to_string(random() % 100000) + "_" +
                        std::to_string(i) + (i % 3 ? ".jpg" : ".mp4"));
    tree.files(files);

    std::sort(files.begin(), files.end(), [](const auto& x, const auto& y) { return natural_cmp(x, y) < 0; });
    const ScanResult result = scan_ok(tree.root(), true);
    expect_consistent(result);
    EXPECT_EQ(relative_paths(result), files);
}

TEST(ScanDirectory, EmptyFolderGivesNoItemsAndNoWarnings) {
    TempTree tree;
    for (const bool recursive : {false, true}) {
        const ScanResult result = scan_ok(tree.root(), recursive);
        // Both scan modes give nothing for an empty root.
        EXPECT_TRUE(result.data.empty());
        EXPECT_TRUE(result.data.warnings.empty());
    }
}

TEST(ScanDirectory, SymbolicLinksAreNeitherCollectedNorEntered) {
    TempTree outside;
    outside.files({"o.jpg", "far/p.jpg"});
    TempTree tree;
    tree.files({"real.jpg", "realdir/r.jpg"});
    // Links to a file, a folder, targets outside the tree and a missing target are all ignored
    // silently: no items, no warnings.
    tree.link("real.jpg", "link-inside.jpg");
    tree.link(outside.root() / "o.jpg", "link-outside.jpg");
    tree.link("realdir", "linkdir");
    tree.link(outside.root() / "far", "outdir");
    tree.link("missing.jpg", "dangling.jpg");

    EXPECT_EQ(relative_paths(scan_ok(tree.root(), false)), (std::vector<std::string>{"real.jpg"}));
    const ScanResult recursive = scan_ok(tree.root(), true);
    EXPECT_EQ(relative_paths(recursive), (std::vector<std::string>{"real.jpg", "realdir/r.jpg"}));
    EXPECT_TRUE(recursive.data.warnings.empty());
}

TEST(ScanDirectory, RootWhoseNameBeginsWithADotIsEmptyOnlyWhenRecursive) {
    TempTree tree;
    tree.files({".shows/a.jpg", ".shows/sub/b.jpg"});
    const fs::path root = tree.root() / ".shows";

    // With recursion on, a root whose own name starts with a dot gives nothing. The one-level scan
    // still lists its files, but not its subfolder.
    const ScanResult recursive = scan_ok(root, true);
    EXPECT_TRUE(recursive.data.empty());
    EXPECT_TRUE(recursive.data.warnings.empty());
    EXPECT_EQ(relative_paths(scan_ok(root, false)), (std::vector<std::string>{"a.jpg"}));
}

TEST(ScanDirectory, RootIsStoredInItsCanonicalForm) {
    TempTree tree;
    tree.files({"pics/a.jpg"});
    tree.link("pics", "shortcut");
    const fs::path canonical = tree.root() / "pics";
    // A path relative to the working folder, a symlink and a path with ".." and "." must all give
    // the same canonical root and item paths.
    const std::vector<fs::path> spellings = {
        fs::relative(canonical, fs::current_path()),
        tree.root() / "shortcut",
        tree.root() / "pics/../pics/./",
    };
    for (const auto& spelling : spellings) {
        for (const bool recursive : {false, true}) {
            const ScanResult result = scan_ok(spelling, recursive);
            EXPECT_EQ(result.data.root_path, canonical) << spelling;
            ASSERT_EQ(result.data.size(), 1u) << spelling;
            EXPECT_EQ(fs::path(result.data.path(0)), canonical / "a.jpg") << spelling;
        }
    }
}

TEST(ScanDirectory, FailuresConcernTheRootAndCarryTheSystemText) {
    TempTree tree;
    tree.files({"file.jpg"});
    const std::string not_found = "No such file or directory (os error 2)";
    // Missing paths and the empty string give the system's not-found text. A path through a file
    // gives the system's not-a-directory text. An embedded NUL gives an invalid-argument text. A
    // root that is an ordinary file gets a message without an os error code.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(tree.root() / "missing").native(), not_found},
        {"", not_found},
        {(tree.root() / "missing/deeper").native(), not_found},
        {(tree.root() / "file.jpg").native(), "Path is not a directory"},
        {(tree.root() / "file.jpg/inside").native(), "Not a directory (os error 20)"},
        {tree.root().native() + std::string(1, '\0') + "x", "Invalid argument (os error 22)"},
    };
    for (const auto& [root, message] : cases) {
        for (const bool recursive : {false, true}) {
            const auto outcome = scan_directory(root, recursive, "x");
            ASSERT_TRUE(std::holds_alternative<ScanError>(outcome)) << "'" << root << "'";
            EXPECT_EQ(std::get<ScanError>(outcome).message, message) << "'" << root << "'";
        }
    }
}

TEST(ScanDirectory, NamesThatAreNotUtf8BecomeReplacementCharacters) {
    TempTree tree;
    // "skip.jp\xFF" is dropped because its extension is not a media one.
    tree.files({"bad\xFF.jpg", "dir\xFE/in.jpg", "fine.jpg", "skip.jp\xFF"});

    const ScanResult result = scan_ok(tree.root(), true);
    ASSERT_EQ(result.data.size(), 3u);
    const ScannedItem bad = result.data.item(0);
    // The bad byte becomes EF BF BD (U+FFFD) in the name and relative path. path(0) keeps the real
    // bytes, so the file can still be found.
    EXPECT_EQ(bad.name, "bad\xEF\xBF\xBD.jpg");
    EXPECT_EQ(bad.relative_path, "bad\xEF\xBF\xBD.jpg");
    EXPECT_EQ(fs::path(result.data.path(0)), tree.root() / "bad\xFF.jpg");
    const ScannedItem nested = result.data.item(1);
    EXPECT_EQ(nested.relative_path, "dir\xEF\xBF\xBD/in.jpg");
    EXPECT_EQ(nested.name, "in.jpg");
    EXPECT_EQ(fs::path(result.data.path(1)), tree.root() / "dir\xFE/in.jpg");
    EXPECT_EQ(result.data.item(2).relative_path, "fine.jpg");
}

TEST(ScanDirectory, DeepTreesAreWalkedCompletely) {
    TempTree tree;
    std::string folder;
    std::vector<std::string> files;
    // Builds folders 100 deep with a file at depth 1 and at every tenth depth. The walk must reach
    // the bottom.
    for (int depth = 1; depth <= 100; ++depth) {
        folder += "d/";
        if (depth % 10 == 0 || depth == 1) files.push_back(folder + "p.jpg");
    }
    tree.files(files);
    tree.files({"z.jpg"});

    const ScanResult result = scan_ok(tree.root(), true);
    // "/" sorts below "p", so the deepest file comes first
    std::vector<std::string> expected(files.rbegin(), files.rend());
    expected.push_back("z.jpg");
    EXPECT_EQ(relative_paths(result), expected);
    EXPECT_TRUE(result.data.warnings.empty());
}

TEST(ScanDirectory, RepeatedScansGiveEqualLists) {
    TempTree tree;
    tree.files({"b/2.jpg", "b/10.jpg", "a.png", "c.mp4", "b/1.gif"});
    const ScanResult first = scan_ok(tree.root(), true), second = scan_ok(tree.root(), true);
    EXPECT_EQ(relative_paths(first), relative_paths(second));
    EXPECT_EQ(relative_paths(first), (std::vector<std::string>{"a.png", "b/1.gif", "b/2.jpg", "b/10.jpg", "c.mp4"}));
}

// Runs the recursive scan, then the one-level scan. It writes "item:", "warning:" or "error:"
// lines in the order each outcome gives them.
std::string report_of_scans(const fs::path& root) {
    std::string report;
    for (const bool recursive : {true, false}) {
        const auto outcome = scan_directory(root.native(), recursive, "x");
        if (const auto* error = std::get_if<ScanError>(&outcome)) {
            report += "error: " + error->message + "\n";
            continue;
        }
        const auto& result = std::get<ScanResult>(outcome);
        for (std::size_t i = 0; i < result.data.size(); ++i)
            report += "item: " + std::string(result.data.item(i).relative_path) + "\n";
        for (const auto& warning : result.data.warnings) report += "warning: " + warning + "\n";
    }
    return report;
}

// Runs the scans without the power to read every folder. As root (which ignores permissions)
// that means a child process that has become "nobody" and reports through a pipe.
std::string scan_without_privileges(const fs::path& root) {
    // Without root privileges, folder permissions already apply, so the scans run in this process.
    if (::geteuid() != 0) return report_of_scans(root);
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Supplementary groups and the group are dropped before the user id, because after setuid
        // the process can no longer change them.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        const std::string report = dropped ? report_of_scans(root) : "cannot drop privileges";
        const char* data = report.data();
        // write may send only part of the report, so the loop continues from where it stopped
        // until all is sent or a write fails.
        for (std::size_t left = report.size(); left > 0;) {
            const ssize_t written = ::write(channel[1], data, left);
            if (written <= 0) break;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return report;
}

TEST(ScanDirectory, UnreadableFoldersBecomeWarningsInWalkOrder) {
    TempTree tree;
    tree.files({"ok.jpg", "locked/inside.jpg", "z/after.jpg", "a/b/c.jpg", "a/b/shut/x.jpg", "m/n.jpg"});
    const std::vector<std::string> locked = {"locked", "a/b/shut", "m"};
    for (const auto& folder : locked) tree.lock(folder);
    // One walk meets the warnings in the order the root lists the folders that hold them.
    std::string warnings;
    // The expected warnings follow the root's own listing order. Each top-level entry contributes
    // the locked folders beneath it, so the test holds whatever order the file system lists them
    // in.
    for (const auto& entry : fs::directory_iterator(tree.root())) {
        const std::string top = entry.path().filename().native();
        for (const auto& folder : locked)
            if (folder == top || folder.starts_with(top + "/"))
                warnings += "warning: Error reading path: IO error for operation on " + (tree.root() / folder).native() +
                            ": Permission denied (os error 13)\n";
    }

    std::string report = scan_without_privileges(tree.root());
    if (report == "cannot drop privileges") GTEST_SKIP() << "cannot become the user nobody";
    // The recursive scan lists the readable media and then one warning per locked folder. The
    // one-level scan enters no folders, so it lists only ok.jpg and warns of nothing.
    EXPECT_EQ(report, "item: a/b/c.jpg\nitem: ok.jpg\nitem: z/after.jpg\n" + warnings + "item: ok.jpg\n");

    // The root itself: a recursive scan succeeds with one warning, a one-level scan fails.
    tree.lock(".");
    report = scan_without_privileges(tree.root());
    EXPECT_EQ(report, "warning: Error reading path: IO error for operation on " + tree.root().native() +
                          ": Permission denied (os error 13)\nerror: Permission denied (os error 13)\n");
}

}  // namespace
}  // namespace glimmerdeck
