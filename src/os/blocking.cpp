// The pool that runs file-system work away from the I/O threads.

#include "os/blocking.hpp"

#include <algorithm>
#include <thread>

namespace glimmerdeck {

boost::asio::thread_pool& blocking_pool() {
    // Blocking work mostly waits on the disk, so more threads than cores pay off.
    static boost::asio::thread_pool pool(std::max(8u, 2 * std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace glimmerdeck
