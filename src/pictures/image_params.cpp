// The rendition request's path parameters and its box.

#include "pictures/image_params.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "http/decode.hpp"

namespace glimmerdeck::pictures {

namespace {

using http::Response;
using http::Status;

// Every refusal is a 400 whose plain-text body is this fixed prefix followed by the reason.
Response refused(const std::string& reason) {
    return http::text_response(Status::bad_request, "Failed to deserialize query string: " + reason);
}

std::optional<std::uint32_t> parse_side(std::string_view text) {
    std::uint32_t value = 0;
    // from_chars takes no sign or leading space, and an out-of-range value comes back as an error;
    // the end check refuses trailing text, so "12px" fails, and "0" and "8193" fail the range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > max_box_side)
        return std::nullopt;
    return value;
}

}  // namespace

std::variant<ImageParams, Response> decode_image_params(std::string_view scan_id_segment,
                                                        std::string_view item_id_segment, std::string_view query) {
    // The item's segments are checked before the query, so a bad item is reported ahead of any
    // query fault.
    auto item = decode_media_params(scan_id_segment, item_id_segment);
    if (auto* refusal = std::get_if<Response>(&item)) return std::move(*refusal);

    // texts[i] holds the decoded text for names[i]; an empty optional means not seen yet, which is
    // how a repeat is caught.
    std::optional<std::string> texts[2];
    constexpr std::string_view names[2] = {"w", "h"};
    // Keys other than w and h are decoded, checked for well-formedness and otherwise ignored.
    for (const auto& pair : http::split_query(query)) {
        auto key = http::strict_percent_decode(pair.key, false);
        if (!key) return refused("malformed query");
        for (int i = 0; i < 2; ++i) {
            if (*key != names[i]) continue;
            // A second w or h is refused even when it repeats the same value.
            if (texts[i]) return refused("duplicate field `" + std::string(names[i]) + "`");
            auto value = http::strict_percent_decode(pair.value, false);
            if (!value) return refused("malformed query");
            texts[i] = std::move(*value);
        }
    }
    std::uint32_t sides[2] = {0, 0};
    // w is checked before h, so when both are missing the message names w.
    for (int i = 0; i < 2; ++i) {
        const std::string name(names[i]);
        if (!texts[i]) return refused("missing field `" + name + "`");
        const auto side = parse_side(*texts[i]);
        if (!side)
            return refused("`" + name + "` must be an integer from 1 to " + std::to_string(max_box_side));
        sides[i] = *side;
    }
    return ImageParams{std::get<MediaParams>(std::move(item)), Size{sides[0], sides[1]}};
}

}  // namespace glimmerdeck::pictures
