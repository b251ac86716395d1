// Log filter directives: parsing and which directive wins.

#include "os/logging.hpp"

#include <gtest/gtest.h>

namespace {

using glimmerdeck::level_for_target;
namespace level = spdlog::level;

// A filter is a list of comma-separated target=level directives, or a bare level that applies to
// any target. A target that no directive matches gets off.
TEST(LogFilter, MostSpecificDirectiveWins) {
    struct Case {
        const char* filter;
        const char* target;
        level::level_enum expected;
    };
    // For glimmerdeck::trace, the glimmerdeck::trace directive beats glimmerdeck whatever their
    // order in the text. glimmerdeck covers its child targets only at "::" boundaries. Target
    // names are case-sensitive, level names are not, and spaces and a trailing comma are
    // tolerated.
    const Case cases[] = {
        {"glimmerdeck=info,glimmerdeck::trace=info", "glimmerdeck", level::info},
        {"glimmerdeck=info,glimmerdeck::trace=info", "glimmerdeck::trace", level::info},
        {"glimmerdeck=info,glimmerdeck::trace=info", "http_server", level::off},
        {"glimmerdeck=debug", "glimmerdeck::trace", level::debug},
        {"glimmerdeck::trace=error,glimmerdeck=debug", "glimmerdeck::trace", level::err},
        {"glimmerdeck=debug,glimmerdeck::trace=warn", "glimmerdeck", level::debug},
        {"debug", "http_server", level::debug},
        {"warn,glimmerdeck=trace", "http_server", level::warn},
        {"warn,glimmerdeck=trace", "glimmerdeck", level::trace},
        {"glimmer=debug", "glimmerdeck", level::off},  // whole path segments only
        {"GLIMMERDECK=INFO", "glimmerdeck", level::off},
        {"glimmerdeck=INFO", "glimmerdeck", level::info},
        {" glimmerdeck = debug , ", "glimmerdeck", level::debug},
    };
    for (const Case& c : cases) {
        auto got = level_for_target(c.filter, c.target);
        // Every filter in these cases parses, so an empty result is a failure in its own right.
        ASSERT_TRUE(got.has_value()) << c.filter;
        EXPECT_EQ(*got, c.expected) << c.filter << " for " << c.target;
    }
}

TEST(LogFilter, RefusesWhatItCannotParse) {
    // An unknown level, an empty target, an unknown bare word, or a single bad directive among
    // good ones makes the whole filter unparseable.
    for (const char* filter : {"glimmerdeck=loud", "=info", "verbose", "glimmerdeck=info,nonsense"})
        EXPECT_FALSE(level_for_target(filter, "glimmerdeck").has_value()) << filter;
}

}  // namespace
