#pragma once
// Whether a text holds nothing but white space.

#include <string_view>

namespace glimmerdeck {

// True for the empty text and for UTF-8 made only of Unicode white space (spaces, tabs, line
// breaks, no-break and ideographic spaces...). Invalid UTF-8 is never blank.
bool is_blank(std::string_view utf8);

}  // namespace glimmerdeck
