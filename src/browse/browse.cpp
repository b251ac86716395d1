// GET /api/browse: the folder to list, its subfolders, its parent and the shortcuts.

#include "browse/browse.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "records/api_response.hpp"
#include "browse/blank_text.hpp"
#include "os/blocking.hpp"
#include "browse/folder_listing.hpp"
#include "browse/home_shortcuts.hpp"
#include "browse/browse_query.hpp"
#include "os/os_error.hpp"
#include "os/path_text.hpp"
#include "records/natural_cmp.hpp"

namespace glimmerdeck {

namespace {

namespace fs = std::filesystem;
using http::Response;
using http::Status;

// Gives the folder before any resolution. browse canonicalises it next, so a relative path or one
// that goes through links is resolved there, with a relative path taken against the server's
// working directory.
fs::path chosen_folder(const BrowseQuery& query) {
    // A path of white space means "no path"; any other path is taken as given, untrimmed.
    if (query.path && !is_blank(*query.path)) return fs::path(*query.path);
    return default_browse_folder();
}

// stat follows links, so a link to a folder passes. Any stat failure counts as not a folder rather
// than as an error.
bool is_folder(const fs::path& path) {
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0 && S_ISDIR(metadata.st_mode);
}

// Display names go through utf8_lossy, while paths join the folder with the native name. The
// stable sort keeps listing order among names that natural_cmp reports as equal.
std::vector<DirectoryEntry> subfolder_entries(const fs::path& folder) {
    std::vector<DirectoryEntry> entries;
    for (const std::string& name : list_subfolders(folder))
        entries.push_back({utf8_lossy(name), path_to_text(folder / name)});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DirectoryEntry& a, const DirectoryEntry& b) { return natural_cmp(a.name, b.name) < 0; });
    return entries;
}

std::variant<BrowseResponse, Response> browse(const BrowseQuery& query) {
    std::error_code error;
    // A missing path fails canonicalisation, so it becomes a 400 carrying the OS error text rather
    // than a not-a-directory answer.
    const fs::path folder = fs::canonical(chosen_folder(query), error);
    if (error) return api_error_response(Status::bad_request, "Invalid path: " + os_error_text(error));
    if (!is_folder(folder)) return api_error_response(Status::bad_request, "Path is not a directory");

    BrowseResponse response;
    response.current = path_to_text(folder);
    // At "/" the folder is its own root path, so parent stays empty; elsewhere parent is the
    // canonical folder's parent.
    if (folder != folder.root_path()) response.parent = path_to_text(folder.parent_path());
    response.subdirectories = subfolder_entries(folder);
    // Linux and macOS have no drive letters, so the shortcuts end with the home folders.
    response.roots = home_shortcuts();
    return response;
}

}  // namespace

boost::asio::awaitable<Response> browse_directory_handler(http::Request& request) {
    auto decoded = decode_browse_query(request.query);
    if (auto* refusal = std::get_if<Response>(&decoded)) co_return std::move(*refusal);
    const BrowseQuery query = std::get<BrowseQuery>(std::move(decoded));

    // query lives in this coroutine's frame, which stays suspended until run_blocking resumes it,
    // so the by-reference capture outlives the call on the pool.
    auto outcome = co_await run_blocking([&query] { return browse(query); });
    if (auto* refusal = std::get_if<Response>(&outcome)) co_return std::move(*refusal);
    co_return ok_json(std::get<BrowseResponse>(outcome));
}

}  // namespace glimmerdeck
