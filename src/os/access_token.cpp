// The access token: random bytes from the kernel, the rules for a fixed one, the comparison.

#include "os/access_token.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <system_error>

namespace glimmerdeck {

namespace {

constexpr std::size_t token_bytes = 16;
constexpr std::size_t shortest_fixed_token = 16;
constexpr std::size_t longest_fixed_token = 256;

void fill_random(unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
}

// The unreserved characters of a URL: they travel in a link, a query and a cookie unchanged.
bool is_unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string random_access_token() {
    unsigned char bytes[token_bytes];
    fill_random(bytes, token_bytes);
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(2 * token_bytes);
    for (const unsigned char byte : bytes) {
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 0xf]);
    }
    return token;
}

std::optional<std::string> access_token_problem(std::string_view token) {
    if (token.size() < shortest_fixed_token)
        return "it must be at least " + std::to_string(shortest_fixed_token) + " characters long";
    if (token.size() > longest_fixed_token)
        return "it must be at most " + std::to_string(longest_fixed_token) + " characters long";
    if (!std::all_of(token.begin(), token.end(), is_unreserved))
        return "it may hold only letters A to Z and a to z, digits and the characters - . _ ~";
    return std::nullopt;
}

bool constant_time_equal(std::string_view expected, std::string_view candidate) {
    // Every byte of `expected` is visited whatever the candidate holds; the volatile keeps the
    // compiler from stopping at the first difference.
    volatile unsigned char difference = expected.size() == candidate.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char guess = i < candidate.size() ? static_cast<unsigned char>(candidate[i]) : 0;
        difference = static_cast<unsigned char>(difference | (static_cast<unsigned char>(expected[i]) ^ guess));
    }
    return difference == 0;
}

}  // namespace glimmerdeck
