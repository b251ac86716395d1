// The host guard: which Host headers are let through.

#include "http/layers.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

using glimmerdeck::http::HostPolicy;

namespace {

// The expected results show the accepted forms: the name localhost or any name ending in
// .localhost (a trailing dot is allowed), any configured name matched without regard to case, an
// IPv4 literal of four parts, or an IPv6 literal in brackets, each optionally followed by a colon
// and a port.
TEST(HostPolicy, AcceptsLocalNamesAndAddressLiteralsOnly) {
    const HostPolicy policy({"Photos.Lan"});
    const std::pair<std::string, bool> cases[] = {
        {"127.0.0.1", true},         {"127.0.0.1:3000", true},     {"0.0.0.0:80", true},
        {"192.168.1.20:3000", true}, {"[::1]", true},              {"[::1]:3000", true},
        {"localhost", true},         {"LOCALHOST:3000", true},     {"localhost.:3000", true},
        {"app.localhost:3000", true}, {"photos.lan", true},        {"PHOTOS.LAN:8080", true},
        {"evil.com", false},         {"evil.com:3000", false},     {"localhost.evil.com", false},
        {"evillocalhost", false},    {"", false},                  {":3000", false},
        {"127.0.0.1:", false},       {"127.0.0.1:abc", false},     {"127.0.0.1:3000:1", false},
        {"::1", false},              {"[::1", false},              {"[::1]x", false},
        {"[evil.com]:80", false},    {"1.2.3", false},             {"127.0.0.1 ", false},
        {"localhost:999999", false}, {"photos.lan.evil.com", false}, {"127.0.0.1\t", false},
    };
    // The host is printed inside quotes so that an empty or whitespace-ending case can be told
    // apart in a failure.
    for (const auto& [host, allowed] : cases) EXPECT_EQ(policy.allows(host), allowed) << '"' << host << '"';
}

// Only requires that allows() returns for any input, plus a loose check on what it lets through;
// the default policy has no configured names.
TEST(HostPolicy, SurvivesArbitraryBytes) {
    const HostPolicy policy;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 300);
    const std::string alphabet = "[]:.0123456789abcdefghijklmnopqrstuvwxyz%\\/@ ";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int i = 0; i < 20000; ++i) {
        std::string host;
        const int n = length(random);
        // Even rounds draw from characters found in hosts and ports, so some inputs get past the
        // first checks; odd rounds use raw bytes 0 to 255.
        for (int k = 0; k < n; ++k)
            host.push_back(i % 2 ? static_cast<char>(byte(random)) : alphabet[pick(random)]);
        const bool allowed = policy.allows(host);
        // Anything allowed must at least look like a local name or an address.
        if (allowed) {
            // Only a necessary condition is checked: every accepted form either contains localhost
            // or has digits in its address.
            EXPECT_TRUE(host.find("localhost") != std::string::npos || host.find_first_of("0123456789") != std::string::npos)
                << host;
        }
    }
}

}  // namespace
