// Reading the kernel's socket tables for the owner of a listening port.

#include "os/listener_owner.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace glimmerdeck {

namespace {

// States are compared as the text the table prints, so this must match the table's two upper-case
// hex digits exactly.
constexpr std::string_view listening_state = "0A";

// The whole field must be a number in `base` that fits in `Number`; trailing characters or
// overflow make it fail.
template <class Number>
bool parse_number(std::string_view text, Number& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// One table row: "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...".
bool row_matches(const std::string& row, std::uint16_t port, uid_t uid) {
    // The fields are split on whitespace and the eighth is the owner's uid. The local address is
    // "hexaddress:hexport", so "00000000:0BB8" has port 0x0BB8 = 3000. IPv6 rows have a colon-free
    // address, so the last colon works for both tables.
    std::istringstream fields(row);
    std::string slot, local, remote, state, queues, timer, retransmits, owner;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner)) return false;
    const auto colon = local.rfind(':');
    std::uint16_t local_port = 0;
    uid_t owner_uid = 0;
    return state == listening_state && colon != std::string::npos &&
           parse_number(std::string_view(local).substr(colon + 1), local_port, 16) && local_port == port &&
           parse_number(std::string_view(owner), owner_uid, 10) && owner_uid == uid;
}

bool table_lists(const char* table, std::uint16_t port, uid_t uid) {
    // A table that cannot be opened makes every getline fail, which reads as "not listed" rather
    // than as an error.
    std::ifstream rows(table);
    std::string row;
    std::getline(rows, row);  // the heading
    while (std::getline(rows, row))
        if (row_matches(row, port, uid)) return true;
    return false;
}

}  // namespace

bool port_listened_by(std::uint16_t port, uid_t uid) {
    // The IPv6 table is read only when the IPv4 table has no matching row.
    return table_lists("/proc/net/tcp", port, uid) || table_lists("/proc/net/tcp6", port, uid);
}

}  // namespace glimmerdeck
