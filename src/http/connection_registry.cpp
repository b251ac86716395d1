// Counting connections and closing the longest idle one when a new client needs its place.

#include "http/connection_registry.hpp"

#include <boost/asio/post.hpp>

#include <vector>

namespace glimmerdeck::http {

std::shared_ptr<ConnectionRegistry::Entry> ConnectionRegistry::admit(boost::asio::any_io_executor executor) {
    auto entry = std::make_shared<Entry>();
    entry->executor = std::move(executor);
    std::vector<std::shared_ptr<Entry>> evicted;
    {
        std::lock_guard lock(mutex_);
        while (open_ >= cap_ && !idle_.empty()) {
            evicted.push_back(idle_.front());
            Entry& oldest = *evicted.back();
            unlist(oldest);
            // Counted out at once, so that a burst of clients gives up one idle connection each.
            if (!oldest.counted_out) --open_;
            oldest.counted_out = true;
        }
        if (open_ >= cap_) return nullptr;
        ++open_;
    }
    for (auto& oldest : evicted) {
        // Closed on its own thread, and only if it is still waiting for a request by then.
        boost::asio::post(oldest->executor, [oldest] {
            if (oldest->socket && oldest->idle) {
                boost::system::error_code ignored;
                oldest->socket->close(ignored);
            }
        });
    }
    return entry;
}

void ConnectionRegistry::mark_idle(const std::shared_ptr<Entry>& entry) {
    entry->idle = true;
    std::lock_guard lock(mutex_);
    if (entry->listed) return;
    entry->position = idle_.insert(idle_.end(), entry);
    entry->listed = true;
}

void ConnectionRegistry::mark_busy(const std::shared_ptr<Entry>& entry) {
    entry->idle = false;
    std::lock_guard lock(mutex_);
    unlist(*entry);
}

void ConnectionRegistry::leave(const std::shared_ptr<Entry>& entry) {
    entry->idle = false;
    entry->socket = nullptr;
    std::lock_guard lock(mutex_);
    unlist(*entry);
    if (!entry->counted_out) --open_;
}

void ConnectionRegistry::unlist(Entry& entry) {
    if (!entry.listed) return;
    idle_.erase(entry.position);
    entry.listed = false;
}

}  // namespace glimmerdeck::http
