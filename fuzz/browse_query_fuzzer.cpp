// Fuzzes decode_browse_query: the query string of a folder-browser request.

#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "browse/browse_query.hpp"
#include "os/path_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);

    const auto decoded = glimmerdeck::decode_browse_query(query);
    if (const auto* browse = std::get_if<glimmerdeck::BrowseQuery>(&decoded)) {
        if (browse->path) FUZZ_CHECK(glimmerdeck::is_valid_utf8(*browse->path));
    } else {
        // The one refusal is a repeated `path` key.
        FUZZ_CHECK(std::get<glimmerdeck::http::Response>(decoded).status == glimmerdeck::http::Status::bad_request);
    }
    return 0;
}
