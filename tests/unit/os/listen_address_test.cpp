// Parsing listen addresses and the URL shown for them.

#include "os/listen_address.hpp"

#include <gtest/gtest.h>

namespace {

using glimmerdeck::parse_socket_address;
using glimmerdeck::server_url;

TEST(ListenAddress, AcceptsAddressLiteralsOnly) {
    // Each text pairs with the URL that server_url must show, or with nullptr when parsing must
    // fail. Host names, unbracketed IPv6, a missing or out-of-range port, a leading-zero octet, a
    // bracketed IPv4 address and a leading space are all refused.
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1:3000", "http://127.0.0.1:3000"},
        {"0.0.0.0:3000", "http://0.0.0.0:3000"},
        {"127.0.0.1:0", "http://127.0.0.1:0"},
        {"[::1]:3000", "http://[::1]:3000"},
        {"[::]:8080", "http://[::]:8080"},
        {"[0:0:0:0:0:0:0:1]:1", "http://[::1]:1"},
        {"localhost:3000", nullptr},
        {"::1:3000", nullptr},
        {"example.com:80", nullptr},
        {"127.0.0.1", nullptr},
        {"127.0.0.1:", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"1.2.3:80", nullptr},
        {"01.2.3.4:80", nullptr},
        {"[127.0.0.1]:80", nullptr},
        {":3000", nullptr},
        {" 127.0.0.1:3000", nullptr},
    };
    for (const auto& [text, url] : cases) {
        const auto endpoint = parse_socket_address(text);
        if (url == nullptr) {
            EXPECT_FALSE(endpoint.has_value()) << text;
        } else {
            ASSERT_TRUE(endpoint.has_value()) << text;
            EXPECT_EQ(server_url(*endpoint), url);
        }
    }
}

}  // namespace
