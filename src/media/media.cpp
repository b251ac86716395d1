// GET and HEAD /api/media: find the item, prove it is inside its folder, stream it.

#include "media/media.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "records/api_response.hpp"
#include "os/blocking.hpp"
#include "media/cached_open.hpp"
#include "records/media_params.hpp"
#include "records/session_store.hpp"
#include "http/mime_types.hpp"
#include "media/open_beneath.hpp"
#include "os/os_error.hpp"
#include "media/path_containment.hpp"

namespace glimmerdeck {

namespace {

namespace fs = std::filesystem;
using http::Response;
using http::Status;
using Field = http::beast_http::field;

struct OpenFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

struct ItemLocation {
    fs::path path;
    fs::path root;
};

// Copies the item's path and its session's folder. Stored sessions never change, so the copy is
// as good as the original once the lock is gone, and the lock is held for a lookup only.
boost::asio::awaitable<std::variant<ItemLocation, Response>> find_item(SessionStore& store, const MediaParams& params) {
    auto sessions = co_await store.read();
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

std::variant<OpenFile, Response> regular_file(UniqueFd fd) {
    struct stat metadata {};
    if (::fstat(fd.get(), &metadata) != 0)
        return api_error_response(Status::internal_server_error, "Failed to read metadata: " + os_error_text(errno));
    // A folder or device put in the file's place has no length worth streaming.
    if (!S_ISREG(metadata.st_mode))
        return api_error_response(Status::not_found,
                                  "Cannot open file: " + os_error_text(S_ISDIR(metadata.st_mode) ? EISDIR : ENXIO));
    return OpenFile{std::move(fd), static_cast<std::uint64_t>(metadata.st_size)};
}

// Opens the canonical path through the folder itself: a folder on the way swapped for a link
// after the containment test makes the open fail instead of leading outside.
std::variant<OpenFile, Response> open_inside(const fs::path& canonical, const fs::path& root) {
    auto folder = open_folder(root);
    if (auto* error = std::get_if<int>(&folder)) return open_refused(*error);
    auto opened = open_beneath(std::get<UniqueFd>(folder), canonical.lexically_relative(root));
    if (auto* error = std::get_if<int>(&opened)) return open_refused(*error);
    return regular_file(std::get<UniqueFd>(std::move(opened)));
}

struct OpenItem {
    OpenFile file;
    fs::path canonical;
};

// Everything that touches the disk, in one trip to the blocking pool: every hand-off between
// threads costs about as much as the syscalls themselves.
std::variant<OpenItem, Response> open_item(const ItemLocation& item) {
    std::error_code error;
    fs::path canonical = fs::canonical(item.path, error);
    if (error) return api_error_response(Status::not_found, "File no longer exists on disk");
    if (!is_within(canonical, item.root))
        return api_error_response(Status::forbidden, "Access outside scanned directory");
    auto opened = open_inside(canonical, item.root);
    if (auto* refusal = std::get_if<Response>(&opened)) return std::move(*refusal);
    return OpenItem{std::get<OpenFile>(std::move(opened)), std::move(canonical)};
}

// The same as open_item when the kernel has everything cached, without leaving the I/O thread;
// nothing when only the blocking pool can tell. The stored path is built from the canonical root
// and plain names, so with no link on the way it is the canonical path itself.
std::optional<OpenItem> open_item_without_waiting(const ItemLocation& item) {
    if (!item.path.is_absolute() || !is_within(item.path, item.root)) return std::nullopt;
    auto file = open_cached_canonical(item.path.native());
    struct stat metadata {};
    if (!file || ::fstat(file->get(), &metadata) != 0 || !S_ISREG(metadata.st_mode)) return std::nullopt;
    return OpenItem{OpenFile{std::move(*file), static_cast<std::uint64_t>(metadata.st_size)}, item.path};
}

// A Range value with control or non-ASCII bytes is ignored rather than refused.
bool is_visible_ascii(std::string_view value) {
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 32 || byte > 126) && byte != '\t') return false;
    }
    return true;
}

Response range_refused(std::uint64_t size) {
    Response response = http::empty_response(Status::range_not_satisfiable);
    response.headers.insert(Field::content_range, "bytes */" + std::to_string(size));
    return response;
}

Response file_response(OpenFile file, std::string_view content_type, std::optional<ByteRange> range, bool head) {
    const std::uint64_t first = range ? range->first : 0;
    const std::uint64_t length = range ? range->last - range->first + 1 : file.size;
    Response response{range ? Status::partial_content : Status::ok, {}, {}};
    response.headers.insert(Field::content_type, content_type);
    response.headers.insert(Field::content_length, std::to_string(length));
    if (range)
        response.headers.insert(Field::content_range, "bytes " + std::to_string(range->first) + "-" +
                                                          std::to_string(range->last) + "/" + std::to_string(file.size));
    response.headers.insert(Field::accept_ranges, "bytes");
    // HEAD closes the file right here; GET hands it to the server, which sends it with sendfile.
    if (!head) response.body = http::FileBody{std::move(file.fd), first, length};
    return response;
}

Response answer_with_file(OpenFile file, const fs::path& path, const http::Request& request) {
    const std::string_view content_type = mime_type_for_path(path.native());
    const auto range_header = request.header.find(Field::range);
    if (range_header == request.header.end() || !is_visible_ascii(range_header->value()))
        return file_response(std::move(file), content_type, std::nullopt, request.is_head());
    if (file.size == 0) return range_refused(0);
    const auto range = parse_byte_range(range_header->value(), file.size);
    if (!range) return range_refused(file.size);
    return file_response(std::move(file), content_type, range, request.is_head());
}

}  // namespace

boost::asio::awaitable<Response> stream_media_handler(SessionStore& sessions, http::Request& request) {
    auto decoded = decode_media_params(request.params.at(0), request.params.at(1));
    if (auto* refusal = std::get_if<Response>(&decoded)) co_return std::move(*refusal);
    const auto& params = std::get<MediaParams>(decoded);

    auto found = co_await find_item(sessions, params);
    if (auto* refusal = std::get_if<Response>(&found)) co_return std::move(*refusal);
    const ItemLocation& item = std::get<ItemLocation>(found);

    std::optional<std::variant<OpenItem, Response>> opened;
    if (auto cached = open_item_without_waiting(item)) {
        opened = std::move(*cached);
    } else {
        try {
            opened = co_await run_blocking([&item] { return open_item(item); });
        } catch (...) {
            opened.reset();  // the pool itself failed
        }
    }
    if (!opened) co_return api_error_response(Status::not_found, "Cannot open file: background task failed");
    if (auto* refusal = std::get_if<Response>(&*opened)) co_return std::move(*refusal);
    auto& [file, path] = std::get<OpenItem>(*opened);
    co_return answer_with_file(std::move(file), path, request);
}

}  // namespace glimmerdeck
