// The cache, the decodes in flight and the decode pool behind one call.

#include "pictures/rendition_service.hpp"

#include "os/logging.hpp"

namespace glimmerdeck::pictures {

RenditionService::RenditionService(std::uint64_t cache_bytes, unsigned decode_threads)
    : cache_(cache_bytes), pool_(decode_threads) {}

void RenditionService::join(const std::string& key, Urgency urgency, Waiter waiter, Maker make) {
    if (auto cached = cache_.find(key)) {
        waiter.complete(std::move(cached));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        auto [flight, is_new] = flights_.try_emplace(key);
        flight->second.waiters.push_back(std::move(waiter));
        if (!is_new) return;  // the decode under way answers this request too
    }
    pool_.submit(
        urgency, [this, key] { return anyone_wants(key); },
        [this, key, make = std::move(make)](bool wanted) { run_flight(key, wanted, make); });
}

// Decides under the lock and drops the flight there, so that a request arriving after the
// drop starts a new one instead of joining a decode that will not run.
bool RenditionService::anyone_wants(const std::string& key) {
    std::vector<Waiter> gone;
    {
        std::lock_guard lock(mutex_);
        auto flight = flights_.find(key);
        if (flight == flights_.end()) return false;
        for (const Waiter& waiter : flight->second.waiters)
            if (!waiter.still_wanted || waiter.still_wanted()) return true;
        gone = std::move(flight->second.waiters);
        flights_.erase(flight);
    }
    for (Waiter& waiter : gone) waiter.complete(nullptr);
    return false;
}

std::vector<RenditionService::Waiter> RenditionService::land(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto flight = flights_.find(key);
    if (flight == flights_.end()) return {};
    std::vector<Waiter> waiters = std::move(flight->second.waiters);
    flights_.erase(flight);
    return waiters;
}

void RenditionService::run_flight(const std::string& key, bool anyone_left, const Maker& make) {
    if (!anyone_left) return;  // its waiters were answered when it was dropped
    Made made;
    try {
        made = make();
    } catch (...) {
        made = Made{};  // answered as a failure; the pool thread lives on
    }
    if (made.rendition && made.keep) {
        cache_.insert(key, made.rendition);
        app_log().debug("rendition cache={}/{} bytes after keeping {}", cache_.held_bytes(), cache_.capacity(), key);
    }
    for (Waiter& waiter : land(key)) waiter.complete(made.rendition);
}

}  // namespace glimmerdeck::pictures
