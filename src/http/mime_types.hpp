#pragma once
// Extension-to-MIME table, compiled into the program.

#include <string_view>

namespace glimmerdeck {

// The MIME type for a path's extension (text after the last '.' of its last component,
// case-insensitive); "application/octet-stream" when there is none or it is unknown.
std::string_view mime_type_for_path(std::string_view path);

}  // namespace glimmerdeck
