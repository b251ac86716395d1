#pragma once
// Decoding of the `{scan_id}/{item_id}` path parameters that name one item of a scan.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "http/message.hpp"

namespace glimmerdeck {

struct MediaParams {
    std::string scan_id;
    std::uint64_t item_id = 0;
};

// The two parameters, still percent-encoded.
std::variant<MediaParams, http::Response> decode_media_params(std::string_view scan_id_segment,
                                                              std::string_view item_id_segment);

}  // namespace glimmerdeck
