// The compact JSON writer and its string escaping.

#include "records/json_writer.hpp"

#include <array>
#include <charconv>
#include <cstring>

namespace glimmerdeck {

namespace {

// For each byte: 0 = copy as is, 'u' = \u00xx, any other = the letter after the backslash.
constexpr std::array<char, 256> escape_table = [] {
    // Bytes 0x80 and above stay 0 and are copied raw.
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

constexpr std::size_t escape_length(char kind) { return kind == 0 ? 1 : kind == 'u' ? 6 : 2; }

// Whether any of the eight bytes of `word` needs an escape: below 0x20, '"' or '\\'. Each test
// is exact for the word as a whole, which is all that is asked.
bool needs_escape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u, high_bits = 0x8080808080808080u;
    const auto has_zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & high_bits; };
    // Subtracting 0x20 from each byte sets the high bit of any byte below 0x20; & ~word excludes
    // bytes that already had it set.
    const std::uint64_t below_space = (word - ones * 0x20) & ~word & high_bits;
    // XOR zeroes exactly the bytes equal to '"' or '\\', so the zero-byte test finds them.
    return (below_space | has_zero_byte(word ^ (ones * '"')) | has_zero_byte(word ^ (ones * '\\'))) != 0;
}

// Where the first byte that needs an escape may be: every byte before it needs none.
std::size_t plain_prefix(std::string_view text) {
    std::size_t at = 0;
    // Eight bytes are checked at a time. A flagged word stops this loop, and the byte loop below
    // then finds the exact position within it.
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        if (needs_escape(word)) break;
    }
    while (at < text.size() && escape_table[static_cast<unsigned char>(text[at])] == 0) ++at;
    return at;
}

char* write_escape(char* out, unsigned char byte, char kind) {
    constexpr std::string_view hex = "0123456789abcdef";
    *out++ = '\\';
    if (kind != 'u') {
        *out++ = kind;
        return out;
    }
    const char sequence[] = {'u', '0', '0', hex[byte >> 4], hex[byte & 0x0F]};
    std::memcpy(out, sequence, sizeof sequence);
    return out + sizeof sequence;
}

}  // namespace

std::size_t json_string_size(std::string_view text) {
    // The size starts with two quotes plus one per byte, and each escaped byte adds its extra: a,
    // newline, b gives 2 + 3 + 1 = 6.
    std::size_t size = 2 + text.size();
    for (std::size_t i = plain_prefix(text); i < text.size(); ++i)
        size += escape_length(escape_table[static_cast<unsigned char>(text[i])]) - 1;
    return size;
}

char* write_json_string(char* out, std::string_view text) {
    *out++ = '"';
    const std::size_t plain = plain_prefix(text);
    // The plain prefix is copied in one block, skipping the per-byte table lookups.
    if (plain > 0) std::memcpy(out, text.data(), plain);
    out += plain;
    for (std::size_t i = plain; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const char kind = escape_table[byte];
        if (kind == 0) *out++ = text[i];
        else out = write_escape(out, byte, kind);
    }
    *out++ = '"';
    return out;
}

bool json_needs_escape(std::string_view text) { return plain_prefix(text) != text.size(); }

void append_json_string(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    // Resizing first lets write_json_string fill out's own storage. It writes exactly
    // json_string_size bytes, so nothing is left over.
    out.resize(start + json_string_size(text));
    write_json_string(out.data() + start, text);
}

JsonWriter& JsonWriter::open(char bracket) {
    // A bracket opening a later element needs a comma before it. Clearing after_value_ keeps the
    // first element inside from getting one.
    separate();
    out_.push_back(bracket);
    after_value_ = false;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    // Nothing is separated before a closing bracket, but marking a value gives a following sibling
    // its comma.
    out_.push_back(bracket);
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_.push_back(':');
    // after_value_ is left false, so the value goes straight after the colon.
    after_value_ = false;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    separate();
    append_json_string(out_, text);
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t number) {
    separate();
    // 20 characters hold the largest uint64, 18446744073709551615.
    char digits[20];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out_.append(digits, result.ptr);
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    out_.append(value ? "true" : "false");
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_.append("null");
    after_value_ = true;
    return *this;
}

}  // namespace glimmerdeck
