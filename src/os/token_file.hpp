#pragma once
// The access token kept in a file only the user can read, for other programs of the same user.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerdeck {

// Where the token of the server on `port` is kept: $XDG_RUNTIME_DIR/glimmerdeck-PORT.token, or
// without that variable /tmp/glimmerdeck-UID/glimmerdeck-PORT.token.
std::filesystem::path token_file_path(unsigned port);

// Writes `token` (and a line break) to `path` with mode 0600, replacing a file left behind by an
// earlier run; makes the folder (mode 0700) when it is missing. A folder that another user owns
// or others may enter is refused. The error text on failure.
std::optional<std::string> write_token_file(const std::filesystem::path& path, std::string_view token);

// Removes the file at exit; safe to call from a signal's continuation.
void remove_token_file(const std::filesystem::path& path);

}  // namespace glimmerdeck
