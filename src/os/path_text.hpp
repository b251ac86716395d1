#pragma once
// Native paths as UTF-8 text for the browser; what is not valid UTF-8 becomes U+FFFD.

#include <filesystem>
#include <string>
#include <string_view>

namespace glimmerdeck {

// Each maximal invalid subsequence is replaced by one U+FFFD (the usual lossy decoding).
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

inline std::string path_to_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace glimmerdeck
