#pragma once
// A QR code drawn with text, for a phone's camera to read off the console.

#include <string>
#include <string_view>

namespace glimmerdeck {

// `text` as a QR code in lines of Unicode half blocks, two modules to a character cell. Light
// modules and the quiet zone are drawn (a full block is two light modules), dark ones left
// blank, which reads right on the usual dark console. Each line ends with a line break.
std::string terminal_qr(std::string_view text);

}  // namespace glimmerdeck
