#pragma once
// Handing a folder over to a Glimmerdeck that already serves on the port.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <optional>
#include <string>

namespace glimmerdeck {

struct HandoverRequest {
    std::optional<std::string> folder;      // nothing: only open the running server's page
    bool recursive = true;
    std::optional<std::string> start_name;  // native name of the file to start at, in `folder`
    bool open_browser = true;
};

// When a Glimmerdeck of this user answers on `endpoint`: asks it to scan the folder, prints
// the link that shows the scan, opens the browser there and gives the exit status. Nothing
// when no Glimmerdeck of this user answers there.
boost::asio::awaitable<std::optional<int>> hand_over_to_running_server(boost::asio::ip::tcp::endpoint endpoint,
                                                                     HandoverRequest request);

}  // namespace glimmerdeck
