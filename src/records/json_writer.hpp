#pragma once
// A compact JSON writer that appends to a caller's buffer; callers reserve, the writer never
// copies the output.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerdeck {

// Appends `text` as a quoted JSON string. Only '"', '\\' and control characters are escaped:
// "/" and non-ASCII bytes go out raw, so the text must already be valid UTF-8.
void append_json_string(std::string& out, std::string_view text);

// The same for writers that size their output first: the bytes `text` takes as a JSON string,
// quotes included, and writing it at `out` (which has room for them), answering where it ends.
std::size_t json_string_size(std::string_view text);
char* write_json_string(char* out, std::string_view text);
// Whether `text` has a byte that a JSON string must escape; without one it is written as it is.
bool json_needs_escape(std::string_view text);

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& begin_object() { return open('{'); }
    JsonWriter& end_object() { return close('}'); }
    JsonWriter& begin_array() { return open('['); }
    JsonWriter& end_array() { return close(']'); }

    // The key of the next member; the value call that follows writes no separator.
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);
    JsonWriter& unsigned_integer(std::uint64_t number);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    // Writes `text` when present, null otherwise.
    JsonWriter& optional_string(const std::optional<std::string>& text) { return text ? string(*text) : null(); }

private:
    void separate() {
        if (after_value_) out_.push_back(',');
    }
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);

    std::string& out_;
    bool after_value_ = false;  // a ',' is due before the next key or element
};

}  // namespace glimmerdeck
