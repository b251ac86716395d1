// GET and HEAD /api/media: find the item, prove it is inside its folder, stream it.

#include "media/media.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "app/api_response.hpp"
#include "http/decode.hpp"
#include "media/item_file.hpp"
#include "media/mime_types.hpp"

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

boost::asio::awaitable<Response> stream_media_handler(std::shared_ptr<AppState> state, http::Request& request) {
    auto decoded = http::decode_media_params(request.params.at(0), request.params.at(1));
    if (auto* refusal = std::get_if<Response>(&decoded)) co_return std::move(*refusal);
    const auto& params = std::get<http::MediaParams>(decoded);

    auto opened = co_await open_item_file(*state, params);
    if (auto* refusal = std::get_if<Response>(&opened)) co_return std::move(*refusal);
    auto& item = std::get<ItemFile>(opened);
    OpenFile file{std::move(item.fd), item.size()};
    co_return answer_with_file(std::move(file), item.canonical, request);
}

}  // namespace glimmerdeck
