#pragma once
// Whose program listens on a TCP port of this machine.

#include <sys/types.h>

#include <cstdint>

namespace glimmerdeck {

// Whether a socket listening on `port` (any local address, IPv4 or IPv6) belongs to `uid`,
// as the kernel lists it in /proc/net/tcp and /proc/net/tcp6.
bool port_listened_by(std::uint16_t port, uid_t uid);

}  // namespace glimmerdeck
