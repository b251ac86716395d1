// Whether one canonical path lies inside another, component by component.

#include "os/path_containment.hpp"

namespace glimmerdeck {

bool is_within(const std::filesystem::path& candidate, const std::filesystem::path& root) {
    if (root.empty()) return false;
    auto inside = candidate.begin();
    for (const auto& component : root) {
        if (inside == candidate.end() || *inside != component) return false;
        ++inside;
    }
    return true;
}

}  // namespace glimmerdeck
