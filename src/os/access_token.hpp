#pragma once
// The access token that guards a server reachable from the network: making, checking, comparing.

#include <optional>
#include <string>
#include <string_view>

namespace glimmerdeck {

// Sets a fixed token instead of a new random one at each start.
inline constexpr std::string_view access_token_variable = "GLIMMERDECK_TOKEN";

// 128 bits from the operating system's random source, as 32 lower-case hex digits.
std::string random_access_token();

// Why `token` cannot serve as a fixed token (too short, too long, a character that a link or a
// cookie cannot carry as it is), or nothing when it can.
std::optional<std::string> access_token_problem(std::string_view token);

// Whether the texts are equal, in a time that depends only on the length of `expected`, so that
// the answer to a guess tells nothing about how much of it was right.
bool constant_time_equal(std::string_view expected, std::string_view candidate);

}  // namespace glimmerdeck
