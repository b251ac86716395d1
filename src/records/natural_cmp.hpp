#pragma once
// The natural order of names, shared by scans and folder listings.

#include <compare>
#include <cstdint>
#include <string_view>

namespace glimmerdeck {

// Natural order of two UTF-8 texts (img2 before img10). A total order: equal only for identical texts.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b);

// The first sixteen bytes of an encoding of a text whose byte order is its natural order, for
// sorting many texts: comparing two keys costs next to nothing, and when two exact keys differ
// their order is the texts' natural order. Equal keys say nothing, nor does a key that is not
// exact (its text has bytes that are not UTF-8 or a digit run of over 250 digits early on):
// then natural_cmp decides.
struct NaturalKey {
    std::uint64_t high = 0, low = 0;
    bool exact = true;
};
NaturalKey natural_key(std::string_view text);

// Whether text `a`, whose key is `ka`, sorts before text `b`, whose key is `kb`.
inline bool natural_less(std::string_view a, const NaturalKey& ka, std::string_view b, const NaturalKey& kb) {
    if (ka.exact && kb.exact && (ka.high != kb.high || ka.low != kb.low))
        return ka.high != kb.high ? ka.high < kb.high : ka.low < kb.low;
    return natural_cmp(a, b) < 0;
}

}  // namespace glimmerdeck
