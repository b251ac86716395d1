#pragma once
// Whether a canonical path lies inside a canonical folder.

#include <filesystem>

namespace glimmerdeck {

// Compares whole components, so /pics2/a.jpg is not inside /pics. Both paths must be canonical:
// no "..", no links, no trailing separator.
bool is_within(const std::filesystem::path& candidate, const std::filesystem::path& root);

}  // namespace glimmerdeck
