#pragma once
// Scan sessions by id, behind one fair asynchronous reader-writer lock. A stored session never
// changes; besides "initial", only the most recently used sessions are kept.

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/async_rwlock.hpp"
#include "records/models.hpp"

namespace glimmerdeck {

class SessionStore {
public:
    static constexpr std::size_t kept_recent = 8;  // sessions kept besides "initial"
    static constexpr std::string_view permanent_id = "initial";

    struct Entry {
        explicit Entry(ScanData scan) : data(std::move(scan)) {}
        ScanData data;
        // When it was last used; readers update it under the shared lock.
        mutable std::atomic<std::uint64_t> last_used{0};
    };
    using Map = std::unordered_map<std::string, Entry>;

    // Read access for as long as the view lives; release it early with unlock().
    class ReadView {
    public:
        ReadView(AsyncRwLock::ReadGuard guard, const Map& map, std::atomic<std::uint64_t>& clock)
            : guard_(std::move(guard)), map_(&map), clock_(&clock) {}
        // Finding a session counts as using it.
        const ScanData* find(const std::string& scan_id) const {
            auto found = map_->find(scan_id);
            if (found == map_->end()) return nullptr;
            found->second.last_used.store(clock_->fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return &found->second.data;
        }
        void unlock() { guard_.unlock(); }

    private:
        AsyncRwLock::ReadGuard guard_;
        const Map* map_;
        std::atomic<std::uint64_t>* clock_;
    };

    boost::asio::awaitable<ReadView> read() {
        auto guard = co_await lock_.read();
        co_return ReadView(std::move(guard), sessions_, clock_);
    }

    // Stores a finished scan as the most recently used one and drops the least recently used
    // beyond the kept number. The write lock is held only for that and for `then`, which sees
    // the stored session (the scan endpoint builds its answer there).
    template <class Then>
    boost::asio::awaitable<void> insert(ScanData data, Then then) {
        std::vector<Map::node_type> dropped;  // freed after the lock is released: declared before it
        auto guard = co_await lock_.write();
        std::string key = data.scan_id;
        auto [position, inserted] = sessions_.try_emplace(std::move(key), std::move(data));
        position->second.last_used.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        then(position->second.data);
        drop_least_recently_used(dropped);
    }

private:
    void drop_least_recently_used(std::vector<Map::node_type>& dropped) {
        while (sessions_.size() - sessions_.count(std::string(permanent_id)) > kept_recent) {
            auto oldest = sessions_.end();
            for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
                if (it->first == permanent_id) continue;
                if (oldest == sessions_.end() || it->second.last_used.load(std::memory_order_relaxed) <
                                                     oldest->second.last_used.load(std::memory_order_relaxed))
                    oldest = it;
            }
            dropped.push_back(sessions_.extract(oldest));
        }
    }

    AsyncRwLock lock_;
    Map sessions_;
    std::atomic<std::uint64_t> clock_{0};
};

}  // namespace glimmerdeck
