// Freeing dropped sessions and trimming the allocator on the blocking pool.

#include "records/give_back_memory.hpp"

#include <boost/asio/post.hpp>

#include <malloc.h>

#include "os/blocking.hpp"

namespace glimmerdeck {

void give_back_memory(std::vector<std::shared_ptr<const ScanData>> garbage) {
    // A scan leaves megabytes of freed lists behind (and a dropped session more); without the
    // trim the allocator keeps them and the resident size only ever grows.
    boost::asio::post(blocking_pool(), [garbage = std::move(garbage)]() mutable {
        garbage.clear();
        ::malloc_trim(0);
    });
}

void give_back_memory_after(http::Response& response, std::vector<std::shared_ptr<const ScanData>> garbage) {
    response.after_sent = [garbage = std::move(garbage)]() mutable { give_back_memory(std::move(garbage)); };
}

}  // namespace glimmerdeck
