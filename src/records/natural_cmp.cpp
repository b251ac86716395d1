// Natural order of names: digit runs compare by value, ASCII case only breaks ties.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/natural_cmp.hpp"

namespace glimmerdeck {

namespace {

// A byte that is not part of valid UTF-8 stands for itself as a code point above U+10FFFF,
// so that two different byte texts never compare equal and the order stays total.
constexpr char32_t invalid_byte_base = 0x110000;

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

constexpr char32_t fold_ascii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Decodes the character that starts at text[i] (not ASCII) and moves i past it. A byte that
// does not start a valid sequence is consumed alone, so every byte that is not a continuation
// byte starts a character.
char32_t decode_multibyte(std::string_view text, std::size_t& i) {
    const unsigned char lead = byte_at(text, i);
    std::size_t need = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++i;
        return invalid_byte_base + lead;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        const std::size_t at = i + k;
        if (at >= text.size()) break;
        const unsigned char next = byte_at(text, at);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) break;
        code = (code << 6) | (next & 0x3Fu);
        if (k == need) {
            i = at + 1;
            return code;
        }
    }
    ++i;
    return invalid_byte_base + lead;
}

// The length of the longest common prefix, eight bytes at a time where possible.
std::size_t common_prefix(std::string_view a, std::string_view b) {
    const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
    std::size_t at = 0;
    for (; at + 8 <= shorter; at += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y) {
            const std::uint64_t differing = x ^ y;
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differing)
                                                                       : std::countl_zero(differing);
            return at + static_cast<std::size_t>(bit / 8);
        }
    }
    while (at < shorter && a[at] == b[at]) ++at;
    return at;
}

// Where the comparison can start: the texts agree before it, and it begins a character and
// does not lie inside a digit run in either text.
std::size_t resume_point(std::string_view a, std::string_view b) {
    std::size_t at = common_prefix(a, b);
    const auto starts_character = [](std::string_view text, std::size_t i) {
        return i == text.size() || !is_continuation(byte_at(text, i));
    };
    if (at > 0 && !(starts_character(a, at) && starts_character(b, at))) {
        // The shared bytes before `at` are the same in both texts, so one test serves both.
        do {
            --at;
        } while (at > 0 && is_continuation(byte_at(a, at)));
    }
    while (at > 0 && is_digit(byte_at(a, at - 1))) --at;
    return at;
}

std::size_t digit_run_end(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(byte_at(text, i))) ++i;
    return i;
}

std::size_t skip_zeros(std::string_view text, std::size_t i, std::size_t end) {
    while (i < end && text[i] == '0') ++i;
    return i;
}

// Compares the digit runs that start at a[i] and b[j]; when they are identical, moves both
// past them and answers equal.
std::strong_ordering compare_digit_runs(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    const std::size_t a_end = digit_run_end(a, i), b_end = digit_run_end(b, j);
    const std::size_t a_digits = skip_zeros(a, i, a_end), b_digits = skip_zeros(b, j, b_end);
    const std::size_t a_length = a_end - a_digits, b_length = b_end - b_digits;
    if (a_length != b_length) return a_length <=> b_length;
    for (std::size_t k = 0; k < a_length; ++k) {
        const unsigned char x = byte_at(a, a_digits + k), y = byte_at(b, b_digits + k);
        if (x != y) return x <=> y;
    }
    // Same value: fewer leading zeros sorts first, and that settles the whole comparison.
    if (const auto written = (a_end - i) <=> (b_end - j); written != 0) return written;
    i = a_end;
    j = b_end;
    return std::strong_ordering::equal;
}

std::strong_ordering compare_characters(char32_t x, char32_t y) {
    if (const auto folded = fold_ascii(x) <=> fold_ascii(y); folded != 0) return folded;
    return x <=> y;
}

// The natural sort key's encoding. An ASCII character other than a digit is one byte, its rank
// in the order of (folded, unfolded) characters; a digit run is a mark that stands where the
// digits would, then its length without leading zeros, those digits, and the number of leading
// zeros; any other character is its UTF-8 bytes, which lie above every ASCII rank. Every byte is
// at least 1, so that a key padded with zeros is less than any longer one it begins.
constexpr std::size_t longest_keyed_run = 250;

struct KeyRanks {
    std::array<std::uint8_t, 128> rank{};
    std::uint8_t digit_run = 0;
};

constexpr KeyRanks key_ranks = [] {
    KeyRanks ranks;
    std::uint8_t next = 1;
    // Characters by folded code point, a capital before its small letter; digits as one mark.
    for (unsigned folded = 0; folded < 128; ++folded) {
        if (folded == '0') ranks.digit_run = next++;
        if (is_digit(static_cast<unsigned char>(folded))) continue;
        for (unsigned c = 0; c < 128; ++c)
            if (fold_ascii(c) == folded) ranks.rank[c] = next++;
    }
    return ranks;
}();

class KeyBytes {
public:
    bool full() const { return length_ == sizeof bytes_; }
    void push(unsigned value) {
        if (!full()) bytes_[length_++] = static_cast<std::uint8_t>(value);
    }
    std::uint64_t word(std::size_t first) const {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < 8; ++k) value = (value << 8) | bytes_[first + k];
        return value;
    }

private:
    std::array<std::uint8_t, 16> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace

NaturalKey natural_key(std::string_view text) {
    KeyBytes key;
    for (std::size_t i = 0; i < text.size() && !key.full();) {
        const unsigned char c = byte_at(text, i);
        if (is_digit(c)) {
            const std::size_t end = digit_run_end(text, i), digits = skip_zeros(text, i, end);
            if (end - digits > longest_keyed_run || digits - i > longest_keyed_run) return {0, 0, false};
            key.push(key_ranks.digit_run);
            key.push(static_cast<unsigned>(end - digits) + 1);
            for (std::size_t k = digits; k < end; ++k) key.push(byte_at(text, k));
            key.push(static_cast<unsigned>(digits - i) + 1);
            i = end;
        } else if (c < 0x80) {
            key.push(key_ranks.rank[c]);
            ++i;
        } else {
            const std::size_t start = i;
            if (decode_multibyte(text, i) >= invalid_byte_base) return {0, 0, false};
            for (std::size_t k = start; k < i; ++k) key.push(byte_at(text, k));
        }
    }
    return {key.word(0), key.word(8), true};
}

std::strong_ordering natural_cmp(std::string_view a, std::string_view b) {
    std::size_t i = resume_point(a, b);
    std::size_t j = i;
    for (;;) {
        if (i == a.size()) return j == b.size() ? std::strong_ordering::equal : std::strong_ordering::less;
        if (j == b.size()) return std::strong_ordering::greater;
        const unsigned char x = byte_at(a, i), y = byte_at(b, j);
        if (is_digit(x) && is_digit(y)) {
            if (const auto runs = compare_digit_runs(a, i, b, j); runs != 0) return runs;
            continue;
        }
        if ((x | y) < 0x80) {
            if (x != y) return compare_characters(x, y);
            ++i;
            ++j;
            continue;
        }
        const char32_t cx = x < 0x80 ? (++i, char32_t{x}) : decode_multibyte(a, i);
        const char32_t cy = y < 0x80 ? (++j, char32_t{y}) : decode_multibyte(b, j);
        if (cx != cy) return compare_characters(cx, cy);
    }
}

}  // namespace glimmerdeck
