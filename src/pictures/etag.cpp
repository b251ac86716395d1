// Entity tags from a stable 64-bit hash of the rendition key.

#include "pictures/etag.hpp"

#include <cstdint>
#include <cstdio>

namespace glimmerdeck::pictures {

namespace {

// Bumped whenever renditions of the same file and box would come out differently.
constexpr std::string_view rendition_format = "r1";

// FNV-1a: each byte is XORed into the hash, which is then multiplied by the fixed prime. The
// `hash` parameter lets one call continue from another call's result.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Strips only spaces and tabs, the whitespace allowed around list entries in the header.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string etag_for(std::string_view key_text) {
    char text[40];
    // The format name is both the tag's prefix and the hash seed, so changing it changes every
    // tag. The result is a quote, the format, a dash, 16 hex digits and a quote, well inside the
    // 40 bytes.
    std::snprintf(text, sizeof text, "\"%.*s-%016llx\"", static_cast<int>(rendition_format.size()),
                  rendition_format.data(), static_cast<unsigned long long>(fnv1a(key_text, fnv1a(rendition_format))));
    return text;
}

bool none_match_hits(std::string_view header, std::string_view etag) {
    while (!header.empty()) {
        const auto comma = header.find(',');
        // An empty entry, as from ",,", trims to nothing and matches no tag.
        std::string_view tag = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        if (tag == "*") return true;
        // Dropping W/ makes a weak tag from the client compare equal to the strong one, which is
        // the weak comparison If-None-Match uses.
        if (tag.starts_with("W/")) tag.remove_prefix(2);
        if (tag == etag) return true;
    }
    return false;
}

}  // namespace glimmerdeck::pictures
