#pragma once
// Decoding GET /api/image/{scan_id}/{item_id}?w=W&h=H.

#include <variant>

#include "http/decode.hpp"
#include "http/message.hpp"
#include "pictures/pixels.hpp"

namespace glimmerdeck::pictures {

inline constexpr std::uint32_t max_box_side = 8192;

struct ImageParams {
    http::MediaParams item;
    Size box;
};

// The item as /api/media decodes it, and the box from the query: `w` and `h`, each a decimal
// integer from 1 to 8192. Anything else is a 400 with a plain-text body.
std::variant<ImageParams, http::Response> decode_image_params(std::string_view scan_id_segment,
                                                              std::string_view item_id_segment, std::string_view query);

}  // namespace glimmerdeck::pictures
