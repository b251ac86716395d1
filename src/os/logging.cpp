// The log filter directives, the line layout and the colour switch.

#include "os/logging.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "os/path_text.hpp"

namespace glimmerdeck {

namespace {

// Name of the logger behind server_log(); its level comes from the filter like the others.
constexpr std::string_view server_target = "http_server";

// Case-insensitive, so "WARN" and "Info" are accepted; "error" maps to spdlog's err level, and any
// other word, such as "warning", is unknown.
std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "trace") return spdlog::level::trace;
    if (lower == "debug") return spdlog::level::debug;
    if (lower == "info") return spdlog::level::info;
    if (lower == "warn") return spdlog::level::warn;
    if (lower == "error") return spdlog::level::err;
    if (lower == "off") return spdlog::level::off;
    return std::nullopt;
}

// A directive matches its own target and targets below it at a "::" boundary: "glimmerdeck"
// matches "glimmerdeck::trace", but not "glimmerdeckx", and "glimmerdeck::trace" does not match
// "glimmerdeck".
bool target_matches(std::string_view directive_target, std::string_view target) {
    if (!target.starts_with(directive_target)) return false;
    return target.size() == directive_target.size() || target.substr(directive_target.size()).starts_with("::");
}

// A directive made only of blanks becomes empty, which level_for_target skips.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Levels as five characters, right-aligned, the way log readers expect them.
class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& out) override {
        // Indexed in spdlog's level order trace, debug, info, warn, err, critical, off, so
        // critical is printed as ERROR.
        static constexpr std::string_view names[] = {"TRACE", "DEBUG", " INFO", " WARN", "ERROR", "ERROR", "  OFF"};
        const auto name = names[static_cast<int>(message.level)];
        out.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

bool colours_wanted() {
    // Colours are on unless NO_COLOR holds non-empty valid UTF-8; an empty or malformed value
    // keeps them. The sink is then set to always colour, whether or not output is a terminal.
    const char* no_color = std::getenv("NO_COLOR");
    return no_color == nullptr || *no_color == '\0' || !is_valid_utf8(no_color);
}

std::string filter_from_environment() {
    const char* value = std::getenv(std::string(log_filter_variable).c_str());
    // level_for_target gives nothing only when the text fails to parse, so probing one target
    // checks the whole filter; an empty or unparsable variable silently falls back to the default.
    if (value != nullptr && *value != '\0' && level_for_target(value, "glimmerdeck").has_value()) return value;
    return std::string(default_log_filter);
}

std::shared_ptr<spdlog::logger> make_logger(std::string_view target, const spdlog::sink_ptr& sink,
                                            std::string_view filter) {
    auto logger = std::make_shared<spdlog::logger>(std::string(target), sink);
    // The filter was already checked, so value_or only covers a filter that cannot be parsed;
    // every message is flushed at once.
    logger->set_level(level_for_target(filter, target).value_or(spdlog::level::off));
    logger->flush_on(spdlog::level::trace);
    return logger;
}

// Built together by init_logging; if any accessor runs first, ensure() builds all three then.
std::shared_ptr<spdlog::logger> app_logger, trace_logger, server_logger;

spdlog::logger& ensure(std::shared_ptr<spdlog::logger>& logger) {
    if (!logger) init_logging();
    return *logger;
}

}  // namespace

// Example: with "info,glimmerdeck::trace=debug", target "glimmerdeck::trace" gets debug, while
// "glimmerdeck" matches no target directive and gets the bare level info. With no bare level and
// no match the result is off; a later bare level replaces an earlier one.
std::optional<spdlog::level::level_enum> level_for_target(std::string_view filter, std::string_view target) {
    std::optional<spdlog::level::level_enum> level;
    std::size_t best = 0;
    bool any_target_matched = false;
    std::optional<spdlog::level::level_enum> fallback = spdlog::level::off;
    while (!filter.empty()) {
        const auto comma = filter.find(',');
        const std::string_view directive = trim(filter.substr(0, comma));
        filter = comma == std::string_view::npos ? std::string_view{} : filter.substr(comma + 1);
        if (directive.empty()) continue;
        const auto equals = directive.find('=');
        if (equals == std::string_view::npos) {
            auto bare = parse_level(directive);
            if (!bare) return std::nullopt;
            fallback = bare;
            continue;
        }
        const std::string_view directive_target = trim(directive.substr(0, equals));
        auto directive_level = parse_level(trim(directive.substr(equals + 1)));
        if (!directive_level || directive_target.empty()) return std::nullopt;
        // The longest matching target wins; with `>=`, a later directive of equal length replaces
        // an earlier one.
        if (target_matches(directive_target, target) && (!any_target_matched || directive_target.size() >= best)) {
            any_target_matched = true;
            best = directive_target.size();
            level = directive_level;
        }
    }
    return any_target_matched ? level : fallback;
}

void init_logging() {
    const auto mode = colours_wanted() ? spdlog::color_mode::always : spdlog::color_mode::never;
    auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
    formatter->add_flag<LevelFlag>('L');
    // UTC timestamp with microseconds, then the five-character level between %^ and %$ so that
    // only the level is coloured, then the logger's name and the message.
    formatter->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%L%$ %n: %v");
    sink->set_formatter(std::move(formatter));

    // All three loggers share one sink and one filter reading.
    const std::string filter = filter_from_environment();
    app_logger = make_logger("glimmerdeck", sink, filter);
    trace_logger = make_logger(trace_target, sink, filter);
    server_logger = make_logger(server_target, sink, filter);
}

spdlog::logger& app_log() { return ensure(app_logger); }
spdlog::logger& trace_log() { return ensure(trace_logger); }
spdlog::logger& server_log() { return ensure(server_logger); }

}  // namespace glimmerdeck
