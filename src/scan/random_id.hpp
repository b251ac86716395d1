#pragma once
// Random version-4 UUIDs in their 36-character lower-case text form, for scan and job ids.

#include <string>

namespace glimmerdeck {

// From the operating system's random source.
std::string random_id();

}  // namespace glimmerdeck
