#pragma once
// Counts open connections and, when a new client would take the count over the cap, gives up
// the longest idle keep-alive one, or else the one furthest behind the minimum rate in its
// request head or body, so that neither idle nor slow clients can use up the descriptors.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace glimmerdeck::http {

class ConnectionRegistry {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { busy, idle, reading };

    // What the registry knows of one connection. `socket` belongs to the connection's own
    // executor; everything else but `reading_bytes` to the registry's mutex.
    struct Entry {
        boost::asio::any_io_executor executor;
        boost::asio::ip::tcp::socket* socket = nullptr;
        State state = State::busy;
        bool counted_out = false;  // given up to make room: no longer counted, and closed
        Clock::time_point reading_since;
        std::atomic<std::uint64_t> reading_bytes{0};  // of the head or body being read
        std::list<std::shared_ptr<Entry>>::iterator position;
    };

    // `min_bytes_per_second` is the pace a head or body must keep not to count as stalled.
    ConnectionRegistry(std::size_t cap, double min_bytes_per_second) : cap_(cap), min_rate_(min_bytes_per_second) {}

    // Counts a new connection, making room when at the cap. Nothing when there is no room at
    // all; the caller then closes the new socket. The caller sets the entry's socket;
    // `executor` is the one the connection runs on.
    std::shared_ptr<Entry> admit(boost::asio::any_io_executor executor);

    // On the connection's executor as it moves between steps. False once the connection was
    // given up: it must end at once (its socket is being closed).
    bool mark(const std::shared_ptr<Entry>& entry, State state);
    // Bytes of the current head or body so far.
    static void note_reading_bytes(Entry& entry, std::uint64_t bytes) {
        entry.reading_bytes.store(bytes, std::memory_order_relaxed);
    }
    // On the connection's executor, as the connection ends.
    void leave(const std::shared_ptr<Entry>& entry);

    std::size_t open() const;

private:
    // All with the mutex held.
    void unlist(Entry& entry);
    std::shared_ptr<Entry> next_to_give_up(Clock::time_point now);
    void count_out(Entry& entry);

    const std::size_t cap_;
    const double min_rate_;
    mutable std::mutex mutex_;
    std::size_t open_ = 0;
    std::list<std::shared_ptr<Entry>> idle_;     // longest idle first
    std::list<std::shared_ptr<Entry>> reading_;  // longest reading first
};

}  // namespace glimmerdeck::http
