#pragma once
// One logging facility on standard output: RFC 3339 UTC time, level, target, message.

#include <spdlog/logger.h>

#include <optional>
#include <string_view>

namespace glimmerdeck {

// Filter directives are read from this variable ("target=level,...", or a bare level).
inline constexpr std::string_view log_filter_variable = "GLIMMERDECK_LOG";
inline constexpr std::string_view trace_target = "glimmerdeck::trace";
inline constexpr std::string_view default_log_filter = "glimmerdeck=info,glimmerdeck::trace=info";

// Builds the loggers from the environment; call once, before anything logs.
void init_logging();

spdlog::logger& app_log();     // the program's own events
spdlog::logger& trace_log();   // one event per request
spdlog::logger& server_log();  // the HTTP server's own events (accept errors)

// Level of `target` under `filter` (most specific matching directive wins; no match is off).
// Nothing when the filter cannot be parsed.
std::optional<spdlog::level::level_enum> level_for_target(std::string_view filter, std::string_view target);

}  // namespace glimmerdeck
