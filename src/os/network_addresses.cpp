// The machine's interface addresses from getifaddrs.

#include "os/network_addresses.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace glimmerdeck {

namespace {

namespace ip = boost::asio::ip;

std::vector<ip::address> interface_addresses() {
    ifaddrs* list = nullptr;
    // A failing getifaddrs yields no addresses; the owner frees the list on every return path.
    if (::getifaddrs(&list) != 0) return {};
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
    std::vector<ip::address> addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Interfaces that are down or have no address are skipped, as are families other than IPv4
        // and IPv6.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            // s_addr is in network byte order, while make_address_v4 takes a host-order integer.
            addresses.push_back(ip::make_address_v4(ntohl(v4->sin_addr.s_addr)));
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            ip::address_v6::bytes_type bytes;
            std::memcpy(bytes.data(), &v6->sin6_addr, bytes.size());
            addresses.push_back(ip::make_address_v6(bytes));
        }
    }
    return addresses;
}

bool usable_in_link(const ip::address& address) {
    // Loopback, unspecified, IPv6 link-local and IPv4-mapped IPv6 addresses are rejected.
    if (address.is_loopback() || address.is_unspecified()) return false;
    return !(address.is_v6() && (address.to_v6().is_link_local() || address.to_v6().is_v4_mapped()));
}

}  // namespace

std::vector<ip::address> reachable_addresses(const ip::address& listening) {
    if (!listening.is_unspecified()) {
        // A specific listening address is returned alone, or nothing when it is itself unusable.
        if (!usable_in_link(listening)) return {};
        return {listening};
    }
    std::vector<ip::address> addresses;
    for (const ip::address& address : interface_addresses()) {
        if (!usable_in_link(address) || (listening.is_v4() && address.is_v6())) continue;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    // The partition is stable, so IPv4 addresses come first and each family keeps its interface
    // order.
    std::stable_partition(addresses.begin(), addresses.end(), [](const ip::address& a) { return a.is_v4(); });
    return addresses;
}

}  // namespace glimmerdeck
