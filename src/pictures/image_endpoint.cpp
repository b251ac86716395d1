// The rendition endpoint: the item's file found and opened as /api/media does, its rendition
// taken from the cache or made on the decode pool, answered with a validator.

#include "pictures/image_endpoint.hpp"

#include <unistd.h>

#include <chrono>
#include <string>

#include "app/api_response.hpp"
#include "app/app.hpp"
#include "media/item_file.hpp"
#include "media/mime_types.hpp"
#include "os/logging.hpp"
#include "pictures/etag.hpp"
#include "pictures/file_bytes.hpp"
#include "pictures/image_params.hpp"
#include "pictures/rendition_service.hpp"

namespace glimmerdeck {

namespace {

using http::Response;
using http::Status;
using Field = http::beast_http::field;
using namespace pictures;

// Browsers keep a rendition this long without asking; after that a 304 costs no decode.
constexpr std::string_view cache_control = "private, max-age=300";
// Enough for every marker segment before the frame header of a camera JPEG, EXIF block included.
constexpr std::size_t head_bytes = 128 * 1024;
// A file larger than this is not read into memory; its original is answered.
constexpr std::uint64_t max_file_bytes = 256ull * 1024 * 1024;

// The key names the file's contents as far as stat can tell. Device and inode pick the file, size
// and modification time in nanoseconds catch a rewrite, and the box tells renditions of one file
// apart. For example, 5 s and 20 ns gives 5'000'000'020.
RenditionKey key_of(const ItemFile& file, Size box) {
    const auto& m = file.metadata;
    return RenditionKey{static_cast<std::uint64_t>(m.st_dev), static_cast<std::uint64_t>(m.st_ino),
                        static_cast<std::uint64_t>(m.st_size),
                        static_cast<std::int64_t>(m.st_mtim.tv_sec) * 1'000'000'000 + m.st_mtim.tv_nsec, box};
}

// A prefetch request, marked by a Sec-Purpose value containing "prefetch", ranks as prefetch
// whatever its box. Otherwise the box decides between tile and stage.
Urgency urgency_of(const http::Request& request, Size box) {
    const auto purpose = request.header.find("Sec-Purpose");
    if (purpose != request.header.end() && purpose->value().find("prefetch") != std::string_view::npos)
        return Urgency::prefetch;
    return RenditionAsk{box}.is_tile() ? Urgency::tile : Urgency::stage;
}

// This is checked once the decode ends. It is true only when fstat works and the size and
// modification time still equal those in the key, so a file rewritten during the decode is
// reported along with the result.
bool unchanged_since(int fd, const RenditionKey& key) {
    struct stat now {};
    return ::fstat(fd, &now) == 0 && static_cast<std::uint64_t>(now.st_size) == key.size &&
           static_cast<std::int64_t>(now.st_mtim.tv_sec) * 1'000'000'000 + now.st_mtim.tv_nsec == key.modified_ns;
}

// Runs on a decode thread: one small read when the embedded thumbnail serves, else the whole file.
Made make_from_file(int fd, const RenditionKey& key) {
    const RenditionAsk ask{key.box};
    app_log().debug("rendition decode started: box={}x{}", key.box.width, key.box.height);
    const auto started = std::chrono::steady_clock::now();
    // Every made rendition goes through here, so the timing log and the unchanged check happen
    // once per result.
    auto finish = [&](Rendition rendition) {
        const auto spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
        app_log().debug("rendition made: source={} box={}x{} bytes={} in {:.1f} ms", source_name(rendition.source),
                        key.box.width, key.box.height, rendition.jpeg.size(), spent.count());
        return Made{std::make_shared<const Rendition>(std::move(rendition)), unchanged_since(fd, key)};
    };
    // When the file is too large to read, an empty rendition is finished without reading anything.
    if (key.size > max_file_bytes) return finish(Rendition{});
    if (ask.is_tile()) {
        // A tile first tries the embedded thumbnail from the head of the file. Anything but an
        // EXIF thumbnail falls through to the full decode below.
        auto head = read_head(fd, std::min<std::uint64_t>(head_bytes, key.size));
        // A read error gives an empty Made, without the log or the unchanged check.
        if (!head) return Made{};
        Rendition tile = rendition_from_thumbnail(*head, ask);
        if (tile.source == RenditionSource::exif_thumbnail) return finish(std::move(tile));
    }
    // Reads the whole file at the size it had when the key was taken; if it has since shrunk,
    // fewer bytes are read.
    auto file = read_head(fd, key.size);
    if (!file) return Made{};
    return finish(make_rendition(*file, ask));
}

// Both the 200 and the 304 carry the tag and the caching rule, since a 304 must repeat them.
void add_validators(Response& response, const std::string& etag) {
    response.headers.insert(Field::etag, etag);
    response.headers.insert(Field::cache_control, cache_control);
}

Response not_modified(const std::string& etag) {
    Response response = http::empty_response(Status::not_modified);
    add_validators(response, etag);
    return response;
}

Response rendition_response(const Rendition& rendition, ItemFile& file, const std::string& etag, bool head) {
    Response response{Status::ok, {}, {}};
    const bool original = rendition.source == RenditionSource::original;
    // An original is answered from the file itself, so its length is the file's size, not the size
    // of the rendition's bytes.
    const std::uint64_t length = original ? file.size() : rendition.jpeg.size();
    response.headers.insert(Field::content_type, original ? mime_type_for_path(file.canonical.native()) : "image/jpeg");
    response.headers.insert(Field::content_length, std::to_string(length));
    add_validators(response, etag);
    response.headers.insert("X-Rendition-Source", source_name(rendition.source));
    // A HEAD answer gets the same headers as a GET, without a body.
    if (head) return response;
    // The descriptor moves into the body, so after this `file` no longer owns it.
    if (original) response.body = http::FileBody{std::move(file.fd), 0, length};
    else response.body = rendition.jpeg;
    return response;
}

}  // namespace

boost::asio::awaitable<Response> image_handler(std::shared_ptr<AppState> state, http::Request& request) {
    auto decoded = decode_image_params(request.params.at(0), request.params.at(1), request.query);
    // Bad parameters come back as a ready response.
    if (auto* refusal = std::get_if<Response>(&decoded)) co_return std::move(*refusal);
    const auto& params = std::get<ImageParams>(decoded);

    auto opened = co_await open_item_file(*state, params.item);
    if (auto* refusal = std::get_if<Response>(&opened)) co_return std::move(*refusal);
    ItemFile& file = std::get<ItemFile>(opened);

    const RenditionKey key = key_of(file, params.box);
    const std::string key_text = key.text();
    // The tag comes from the key alone, so a matching If-None-Match is answered below before any
    // file is read or decoded.
    const std::string etag = etag_for(key_text);
    const auto if_none_match = request.header.find(Field::if_none_match);
    if (if_none_match != request.header.end() && none_match_hits(if_none_match->value(), etag))
        co_return not_modified(etag);

    // The maker borrows the descriptor as a plain number; `file` stays its owner.
    const int fd = file.fd.get();
    http::DepartureFlag departed = request.departed;
    // Without a departure flag the job is always wanted. The flag only has to be seen eventually,
    // so a relaxed load is enough.
    auto still_wanted = [departed] { return !departed || !departed->load(std::memory_order_relaxed); };
    Maker make = [fd, key] { return make_from_file(fd, key); };
    auto rendition =
        co_await state->renditions.obtain(key_text, urgency_of(request, params.box), still_wanted, std::move(make));
    // With no rendition, a departed client gets an empty 503 since nobody will read it. Anything
    // else is reported as a server error.
    if (!rendition) {
        if (request.client_departed()) {
            app_log().debug("rendition dropped before its decode: client gone (dropped so far: {})",
                            state->renditions.pool().dropped());
            co_return http::empty_response(Status::service_unavailable);
        }
        co_return api_error_response(Status::internal_server_error, "Failed to make the rendition");
    }
    co_return rendition_response(*rendition, file, etag, request.is_head());
}

}  // namespace glimmerdeck
