// The compact JSON writer and its string escaping.

#include "records/json_writer.hpp"

#include <array>
#include <charconv>

namespace glimmerdeck {

namespace {

// For each byte: 0 = copy as is, 'u' = \u00xx, any other = the letter after the backslash.
constexpr std::array<char, 256> escape_table = [] {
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

void append_escape(std::string& out, unsigned char byte, char kind) {
    constexpr std::string_view hex = "0123456789abcdef";
    if (kind == 'u') {
        const char sequence[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0x0F]};
        out.append(sequence, sizeof sequence);
    } else {
        const char sequence[] = {'\\', kind};
        out.append(sequence, sizeof sequence);
    }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t run_start = 0;  // bytes before the next escape are appended in one piece
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const char kind = escape_table[byte];
        if (kind == 0) continue;
        out.append(text.data() + run_start, i - run_start);
        append_escape(out, byte, kind);
        run_start = i + 1;
    }
    out.append(text.data() + run_start, text.size() - run_start);
    out.push_back('"');
}

JsonWriter& JsonWriter::open(char bracket) {
    separate();
    out_.push_back(bracket);
    after_value_ = false;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    out_.push_back(bracket);
    after_value_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_.push_back(':');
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
