#pragma once
// Scan sessions by id, behind one fair asynchronous reader-writer lock. A stored session never
// changes; besides "initial", only the most recently used sessions are kept. Sessions are
// shared, so a reader may keep one after the lock is gone, and a dropped one is freed by
// whoever lets go of it last.

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/async_rwlock.hpp"
#include "records/scan_session.hpp"

namespace glimmerdeck {

class SessionStore {
public:
    static constexpr std::size_t kept_recent = 8;  // sessions kept besides "initial"
    static constexpr std::string_view permanent_id = "initial";

    using Session = std::shared_ptr<const ScanData>;

    struct Entry {
        explicit Entry(Session scan) : data(std::move(scan)) {}
        Session data;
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
        const ScanData* find(const std::string& scan_id) const { return find_shared(scan_id).get(); }
        // The same, kept alive for as long as the caller holds it.
        Session find_shared(const std::string& scan_id) const {
            auto found = map_->find(scan_id);
            if (found == map_->end()) return nullptr;
            found->second.last_used.store(clock_->fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return found->second.data;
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
    // beyond the kept number. The lock is held for that alone; the dropped sessions come back
    // so that the caller frees them where it costs no one a wait.
    boost::asio::awaitable<std::vector<Session>> insert(Session data) {
        std::vector<Session> dropped;
        auto guard = co_await lock_.write();
        std::string key = data->scan_id;
        auto [position, inserted] = sessions_.try_emplace(std::move(key), std::move(data));
        position->second.last_used.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        drop_least_recently_used(dropped);
        co_return dropped;
    }

private:
    void drop_least_recently_used(std::vector<Session>& dropped) {
        while (sessions_.size() - sessions_.count(std::string(permanent_id)) > kept_recent) {
            auto oldest = sessions_.end();
            for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
                if (it->first == permanent_id) continue;
                if (oldest == sessions_.end() || it->second.last_used.load(std::memory_order_relaxed) <
                                                     oldest->second.last_used.load(std::memory_order_relaxed))
                    oldest = it;
            }
            dropped.push_back(std::move(oldest->second.data));
            sessions_.erase(oldest);
        }
    }

    AsyncRwLock lock_;
    Map sessions_;
    std::atomic<std::uint64_t> clock_{0};
};

}  // namespace glimmerdeck
