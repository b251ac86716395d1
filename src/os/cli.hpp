#pragma once
// The command line.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "os/folder_roots.hpp"

namespace glimmerdeck {

struct Cli {
    std::uint16_t port = 3000;
    std::string host = "127.0.0.1";
    std::optional<std::string> dir;
    std::optional<std::string> path;  // a folder, or a media file to start the show at
    bool no_open = false;
    std::vector<std::string> allow_host;
    // Hidden, for tests: a pause at every folder entry of a scan job, so that its progress
    // and its cancelling can be watched.
    unsigned test_scan_delay_us = 0;
    // Hidden, for tests: how long a scan job nobody polls may run on, when set.
    unsigned test_scan_lease_ms = 0;
    FolderRoots roots;  // from --root, checked: existing folders, none twice, --dir inside
    std::uint32_t rendition_cache_mib = 64;  // memory for encoded pictures kept for reuse
};

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// The parsed options, or the exit status after help, version or a usage error (the parser
// has printed its text by then).
std::variant<Cli, int> parse_cli(int argc, const char* const* argv);

}  // namespace glimmerdeck
