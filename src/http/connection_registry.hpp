#pragma once
// Counts open connections and gives up the longest idle keep-alive one when a new client
// would take the count over the cap, so idle clients cannot use up the process's descriptors.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

namespace glimmerdeck::http {

class ConnectionRegistry {
public:
    // What the registry knows of one connection. `socket` and `idle` belong to the connection's
    // own executor; the list position belongs to the registry's mutex.
    struct Entry {
        boost::asio::any_io_executor executor;
        boost::asio::ip::tcp::socket* socket = nullptr;
        bool idle = false;
        bool listed = false;
        bool counted_out = false;  // given up to make room; no longer in the count
        std::list<std::shared_ptr<Entry>>::iterator position;
    };

    explicit ConnectionRegistry(std::size_t cap) : cap_(cap) {}

    // Counts a new connection, making room by closing the longest idle one when at the cap.
    // Nothing when there is no room at all; the caller then closes the new socket. The caller
    // sets the entry's socket; `executor` is the one the connection runs on.
    std::shared_ptr<Entry> admit(boost::asio::any_io_executor executor);
    // Both on the connection's executor.
    void mark_idle(const std::shared_ptr<Entry>& entry);
    void mark_busy(const std::shared_ptr<Entry>& entry);
    // On the connection's executor, as the connection ends.
    void leave(const std::shared_ptr<Entry>& entry);

private:
    void unlist(Entry& entry);  // with the mutex held

    const std::size_t cap_;
    std::mutex mutex_;
    std::size_t open_ = 0;
    std::list<std::shared_ptr<Entry>> idle_;  // longest idle first
};

}  // namespace glimmerdeck::http
