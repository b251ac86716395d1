// White-space detection over UTF-8 text, for blank folder paths.

#include "browse/blank_text.hpp"

#include <optional>

#include "os/path_text.hpp"

namespace glimmerdeck {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point at the front of valid UTF-8 and drops it from the text.
char32_t take_code_point(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    text.remove_prefix(length);
    return value;
}

}  // namespace

bool is_blank(std::string_view utf8) {
    if (!is_valid_utf8(utf8)) return false;
    while (!utf8.empty())
        if (!is_white_space(take_code_point(utf8))) return false;
    return true;
}

}  // namespace glimmerdeck
