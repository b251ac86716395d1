#pragma once
// Scan sessions by id, behind one fair asynchronous reader-writer lock. Sessions are only ever
// added; a stored session never changes.

#include <boost/asio/awaitable.hpp>

#include <string>
#include <unordered_map>

#include "async_rwlock.hpp"
#include "models.hpp"

namespace glimmerdeck {

class SessionStore {
public:
    using Map = std::unordered_map<std::string, ScanData>;

    // Read access for as long as the view lives; release it early with unlock().
    class ReadView {
    public:
        ReadView(AsyncRwLock::ReadGuard guard, const Map& map) : guard_(std::move(guard)), map_(&map) {}
        const ScanData* find(const std::string& scan_id) const {
            auto found = map_->find(scan_id);
            return found == map_->end() ? nullptr : &found->second;
        }
        void unlock() { guard_.unlock(); }

    private:
        AsyncRwLock::ReadGuard guard_;
        const Map* map_;
    };

    boost::asio::awaitable<ReadView> read() {
        auto guard = co_await lock_.read();
        co_return ReadView(std::move(guard), sessions_);
    }

    // Stores a finished scan; the write lock is held only for the insertion and for `then`,
    // which sees the stored session (the scan endpoint builds its answer there).
    template <class Then>
    boost::asio::awaitable<void> insert(ScanData data, Then then) {
        auto guard = co_await lock_.write();
        std::string key = data.scan_id;
        auto [position, inserted] = sessions_.try_emplace(std::move(key), std::move(data));
        then(position->second);
    }

private:
    AsyncRwLock lock_;
    Map sessions_;
};

}  // namespace glimmerdeck
