// Parsing a Range header into one satisfiable byte range, with overflow checks.

#include <charconv>
#include <string_view>

#include "media/media.hpp"

namespace glimmerdeck {

namespace {

// The six characters that std::isspace matches in the C locale, tested without depending on the
// locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Digits with an optional single leading '+'; anything else, or a value past 64 bits, is no number.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    // One '+' is dropped, so "+5" parses while "++5" and "-5" fail the digit check below.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only digits remain at this point, so a failure here can only be a value past
    // 18446744073709551615.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;  // overflow
    return value;
}

std::optional<ByteRange> suffix_range(std::string_view count_text, std::uint64_t size) {
    const auto count = parse_number(count_text);
    if (!count || *count == 0) return std::nullopt;
    // For size 100, "-30" gives bytes 70 to 99 and "-500" the whole file 0 to 99; "-0" asks for
    // nothing and is unsatisfiable.
    return ByteRange{*count >= size ? 0 : size - *count, size - 1};
}

std::optional<ByteRange> bounded_range(std::string_view piece, std::uint64_t size) {
    const auto dash = piece.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto first = parse_number(piece.substr(0, dash));
    if (!first) return std::nullopt;
    const std::string_view last_text = piece.substr(dash + 1);
    // An open end such as "10-" runs to the last byte.
    std::uint64_t last = size - 1;
    if (!last_text.empty()) {
        const auto parsed = parse_number(last_text);
        if (!parsed) return std::nullopt;
        last = *parsed;
    }
    // For size 100, "100-" and "50-40" are refused, while "10-500" is clamped to 10 to 99.
    if (*first >= size || *first > last) return std::nullopt;
    return ByteRange{*first, last < size - 1 ? last : size - 1};
}

}  // namespace

std::optional<ByteRange> parse_byte_range(std::string_view header_value, std::uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    const std::string_view value = trim(header_value);
    // An empty file has no satisfiable range, and the unit must be exactly the lower-case
    // "bytes=".
    if (size == 0 || !value.starts_with(unit)) return std::nullopt;
    // Only the first of several ranges is served, as a single-range answer.
    std::string_view piece = trim(value.substr(unit.size()));
    // "bytes=0-9, 20-29" keeps only "0-9".
    piece = trim(piece.substr(0, piece.find(',')));
    if (piece.starts_with('-')) return suffix_range(piece.substr(1), size);
    return bounded_range(piece, size);
}

}  // namespace glimmerdeck
