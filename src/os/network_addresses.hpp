#pragma once
// The addresses by which other machines can reach a listener.

#include <boost/asio/ip/address.hpp>

#include <vector>

namespace glimmerdeck {

// The listener's own address when it names one; for 0.0.0.0 the machine's IPv4 addresses and for
// :: its IPv4 and IPv6 addresses, each from an interface that is up. Loopback and IPv6
// link-local addresses (unusable in a link without a zone) are left out; IPv4 comes first.
std::vector<boost::asio::ip::address> reachable_addresses(const boost::asio::ip::address& listening);

}  // namespace glimmerdeck
