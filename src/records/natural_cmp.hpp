#pragma once
// The natural order of names, shared by scans and folder listings.

#include <compare>
#include <string_view>

namespace glimmerdeck {

// Natural order of two UTF-8 texts (img2 before img10). A total order: equal only for identical texts.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b);

}  // namespace glimmerdeck
