// Counting connections and giving one up when a new client needs its place.

#include "http/connection_registry.hpp"

#include <boost/asio/post.hpp>

#include <vector>

namespace glimmerdeck::http {

namespace {

// How many of the longest-reading connections are weighed against each other; the list is in
// order of start, so the most stalled one is nearly always among the first.
constexpr std::size_t reading_candidates = 64;

}  // namespace

std::shared_ptr<ConnectionRegistry::Entry> ConnectionRegistry::admit(boost::asio::any_io_executor executor) {
    auto entry = std::make_shared<Entry>();
    entry->executor = std::move(executor);
    std::vector<std::shared_ptr<Entry>> given_up;
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        while (open_ >= cap_) {
            auto victim = next_to_give_up(now);
            if (!victim) return nullptr;
            // Counted out at once, so that a burst of clients gives up one connection each.
            count_out(*victim);
            given_up.push_back(std::move(victim));
        }
        ++open_;
    }
    for (auto& victim : given_up) {
        // Closed on its own thread whatever it is doing by then: a connection that was counted
        // out and went on serving would hold a descriptor nobody counts.
        boost::asio::post(victim->executor, [victim] {
            if (victim->socket) {
                boost::system::error_code ignored;
                victim->socket->close(ignored);
            }
        });
    }
    return entry;
}

bool ConnectionRegistry::mark(const std::shared_ptr<Entry>& entry, State state) {
    std::lock_guard lock(mutex_);
    if (entry->counted_out) return false;
    unlist(*entry);
    entry->state = state;
    if (state == State::idle) {
        entry->position = idle_.insert(idle_.end(), entry);
    } else if (state == State::reading) {
        entry->reading_since = Clock::now();
        entry->reading_bytes.store(0, std::memory_order_relaxed);
        entry->position = reading_.insert(reading_.end(), entry);
    }
    return true;
}

void ConnectionRegistry::leave(const std::shared_ptr<Entry>& entry) {
    entry->socket = nullptr;
    std::lock_guard lock(mutex_);
    if (entry->counted_out) return;
    unlist(*entry);
    entry->state = State::busy;
    --open_;
}

std::size_t ConnectionRegistry::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void ConnectionRegistry::unlist(Entry& entry) {
    if (entry.state == State::idle) idle_.erase(entry.position);
    if (entry.state == State::reading) reading_.erase(entry.position);
    entry.state = State::busy;
}

// The longest idle connection; else, of the longest reading ones, the one furthest behind
// the minimum rate; nothing when every reader keeps pace.
std::shared_ptr<ConnectionRegistry::Entry> ConnectionRegistry::next_to_give_up(Clock::time_point now) {
    if (!idle_.empty()) return idle_.front();
    std::shared_ptr<Entry> most_behind;
    double most_seconds_behind = 0;
    std::size_t weighed = 0;
    for (const auto& entry : reading_) {
        if (weighed++ == reading_candidates) break;
        const double reading = std::chrono::duration<double>(now - entry->reading_since).count();
        const double earned = static_cast<double>(entry->reading_bytes.load(std::memory_order_relaxed)) / min_rate_;
        if (reading - earned > most_seconds_behind) {
            most_seconds_behind = reading - earned;
            most_behind = entry;
        }
    }
    return most_behind;
}

void ConnectionRegistry::count_out(Entry& entry) {
    unlist(entry);
    entry.counted_out = true;
    --open_;
}

}  // namespace glimmerdeck::http
