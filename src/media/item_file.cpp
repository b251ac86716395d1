// Finding a scan item's file and opening it so that it provably lies inside its folder.

#include "media/item_file.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "app/api_response.hpp"
#include "app/app.hpp"
#include "media/cached_open.hpp"
#include "media/open_beneath.hpp"
#include "media/path_containment.hpp"
#include "os/blocking.hpp"
#include "os/os_error.hpp"

namespace glimmerdeck {

namespace {

namespace fs = std::filesystem;
using http::Response;
using http::Status;

struct ItemLocation {
    fs::path path;
    fs::path root;
};

// Copies the item's path and its session's folder. Stored sessions never change, so the copy is
// as good as the original once the lock is gone, and the lock is held for a lookup only.
boost::asio::awaitable<std::variant<ItemLocation, Response>> find_item(AppState& state, const http::MediaParams& params) {
    auto sessions = co_await state.sessions.read();
    const ScanData* session = sessions.find(params.scan_id);
    if (!session) co_return api_error_response(Status::not_found, "Scan session not found or expired");
    if (params.item_id >= session->items.size()) co_return api_error_response(Status::not_found, "Item ID not found");
    co_return ItemLocation{session->items[params.item_id].path, session->root_path};
}

// The answer when the kernel refused to open inside the folder: a link or a climb out on the way
// means the file can no longer be shown to lie inside.
Response open_refused(int error) {
    if (error == ELOOP || error == EXDEV) return api_error_response(Status::forbidden, "Access outside scanned directory");
    return api_error_response(Status::not_found, "Cannot open file: " + os_error_text(error));
}

std::variant<ItemFile, Response> regular_file(UniqueFd fd, fs::path canonical) {
    ItemFile file{std::move(fd), {}, std::move(canonical)};
    if (::fstat(file.fd.get(), &file.metadata) != 0)
        return api_error_response(Status::internal_server_error, "Failed to read metadata: " + os_error_text(errno));
    // A folder or device put in the file's place has no length worth streaming.
    if (!S_ISREG(file.metadata.st_mode))
        return api_error_response(Status::not_found,
                                  "Cannot open file: " + os_error_text(S_ISDIR(file.metadata.st_mode) ? EISDIR : ENXIO));
    return file;
}

// Opens the canonical path through the folder itself: a folder on the way swapped for a link
// after the containment test makes the open fail instead of leading outside.
std::variant<ItemFile, Response> open_inside(fs::path canonical, const fs::path& root) {
    auto folder = open_folder(root);
    if (auto* error = std::get_if<int>(&folder)) return open_refused(*error);
    auto opened = open_beneath(std::get<UniqueFd>(folder), canonical.lexically_relative(root));
    if (auto* error = std::get_if<int>(&opened)) return open_refused(*error);
    return regular_file(std::get<UniqueFd>(std::move(opened)), std::move(canonical));
}

// Everything that touches the disk, in one trip to the blocking pool: every hand-off between
// threads costs about as much as the syscalls themselves.
std::variant<ItemFile, Response> open_item(const ItemLocation& item) {
    std::error_code error;
    fs::path canonical = fs::canonical(item.path, error);
    if (error) return api_error_response(Status::not_found, "File no longer exists on disk");
    if (!is_within(canonical, item.root))
        return api_error_response(Status::forbidden, "Access outside scanned directory");
    return open_inside(std::move(canonical), item.root);
}

// The same as open_item when the kernel has everything cached, without leaving the I/O thread;
// nothing when only the blocking pool can tell. The stored path is built from the canonical root
// and plain names, so with no link on the way it is the canonical path itself.
std::optional<ItemFile> open_item_without_waiting(const ItemLocation& item) {
    if (!item.path.is_absolute() || !is_within(item.path, item.root)) return std::nullopt;
    auto fd = open_cached_canonical(item.path.native());
    if (!fd) return std::nullopt;
    auto file = regular_file(std::move(*fd), item.path);
    if (auto* opened = std::get_if<ItemFile>(&file)) return std::move(*opened);
    return std::nullopt;
}

}  // namespace

boost::asio::awaitable<std::variant<ItemFile, Response>> open_item_file(AppState& state,
                                                                        const http::MediaParams& params) {
    auto found = co_await find_item(state, params);
    if (auto* refusal = std::get_if<Response>(&found)) co_return std::move(*refusal);
    const ItemLocation& item = std::get<ItemLocation>(found);

    if (auto cached = open_item_without_waiting(item)) co_return std::move(*cached);
    std::optional<std::variant<ItemFile, Response>> opened;
    try {
        opened = co_await run_blocking([&item] { return open_item(item); });
    } catch (...) {
        opened.reset();  // the pool itself failed
    }
    if (!opened) co_return api_error_response(Status::not_found, "Cannot open file: background task failed");
    co_return std::move(*opened);
}

}  // namespace glimmerdeck
