#pragma once
// Renditions on demand: from the cache, from a decode already under way for the same key, or
// from a new decode on the decode pool.

#include <boost/asio/async_result.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "pictures/decode_pool.hpp"
#include "pictures/rendition_cache.hpp"

namespace glimmerdeck::pictures {

inline constexpr std::uint64_t default_cache_bytes = 64ull * 1024 * 1024;

// What makes a rendition, run on a decode thread. It gives nothing when the file changed while
// it was read: the rendition is then answered but not kept.
struct Made {
    std::shared_ptr<const Rendition> rendition;
    bool keep = true;
};
using Maker = std::function<Made()>;

class RenditionService {
public:
    explicit RenditionService(std::uint64_t cache_bytes = default_cache_bytes,
                              unsigned decode_threads = decode_threads_for_this_machine());

    RenditionCache& cache() { return cache_; }
    DecodePool& pool() { return pool_; }

    // The rendition for `key`; nothing when every client that wanted it left before its turn.
    template <class CompletionToken = const boost::asio::use_awaitable_t<>&>
    auto obtain(const std::string& key, Urgency urgency, std::function<bool()> still_wanted, Maker make,
                CompletionToken&& token = boost::asio::use_awaitable) {
        return boost::asio::async_initiate<CompletionToken, void(std::shared_ptr<const Rendition>)>(
            [this](auto handler, const std::string& flight_key, Urgency flight_urgency,
                   std::function<bool()> wanted, Maker maker) {
                auto shared = std::make_shared<decltype(handler)>(std::move(handler));
                Waiter waiter{std::move(wanted), [shared](std::shared_ptr<const Rendition> result) {
                                  auto executor = boost::asio::get_associated_executor(*shared);
                                  boost::asio::dispatch(executor, [shared, result = std::move(result)]() mutable {
                                      std::move (*shared)(std::move(result));
                                  });
                              }};
                join(flight_key, flight_urgency, std::move(waiter), std::move(maker));
            },
            token, key, urgency, std::move(still_wanted), std::move(make));
    }

private:
    struct Waiter {
        std::function<bool()> still_wanted;
        std::function<void(std::shared_ptr<const Rendition>)> complete;
    };
    struct Flight {
        std::vector<Waiter> waiters;
    };

    void join(const std::string& key, Urgency urgency, Waiter waiter, Maker make);
    void run_flight(const std::string& key, bool anyone_left, const Maker& make);
    bool anyone_wants(const std::string& key);
    std::vector<Waiter> land(const std::string& key);

    RenditionCache cache_;
    DecodePool pool_;
    std::mutex mutex_;
    std::unordered_map<std::string, Flight> flights_;
};

}  // namespace glimmerdeck::pictures
