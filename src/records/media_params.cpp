// Decoding of the `{scan_id}/{item_id}` path parameters that name one item of a scan.

#include "records/media_params.hpp"

#include "http/decode.hpp"
#include "os/path_text.hpp"

namespace glimmerdeck {

using http::invalid_url;
using http::not_utf8;
using http::parse_u64;
using http::percent_decode;

// Each segment is decoded and checked in turn, so a bad scan id is reported before the item id is
// looked at; the index passed to not_utf8 (0 or 1) tells which segment failed.
std::variant<MediaParams, http::Response> decode_media_params(std::string_view scan_id_segment,
                                                              std::string_view item_id_segment) {
    std::string scan_id = percent_decode(scan_id_segment, false);
    if (!is_valid_utf8(scan_id)) return not_utf8(0, scan_id_segment);
    const std::string item_text = percent_decode(item_id_segment, false);
    if (!is_valid_utf8(item_text)) return not_utf8(1, item_id_segment);

    // The error quotes the decoded text: a segment of `abc` gives "Cannot parse value at index 1
    // with value `abc` to a `u64`".
    const auto item_id = parse_u64(item_text);
    if (!item_id) {
        return invalid_url("Cannot parse value at index 1 with value `" + item_text + "` to a `u64`");
    }
    return MediaParams{std::move(scan_id), *item_id};
}

}  // namespace glimmerdeck
