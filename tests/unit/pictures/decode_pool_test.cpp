// The decode queue: urgency order, newest tile first, and jobs nobody wants dropped unrun.

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "pictures/decode_pool.hpp"

namespace glimmerdeck::pictures {
namespace {

// A one-thread pool held busy by a first job until release(), so that later jobs queue up.
class HeldPool {
public:
    HeldPool() {
        pool.submit(Urgency::stage, [] { return true; }, [this](bool) { released.get_future().wait(); });
    }
    ~HeldPool() { release(); }
    void release() {
        if (!done) released.set_value();
        done = true;
    }

    DecodePool pool{1};

private:
    std::promise<void> released;
    bool done = false;
};

TEST(DecodePool, StageThenPrefetchThenTilesNewestFirst) {
    std::mutex mutex;
    std::vector<std::string> order;
    std::promise<void> all_ran;
    int remaining = 6;
    auto record = [&](std::string name) {
        return [&, name](bool ran) {
            std::lock_guard lock(mutex);
            if (ran) order.push_back(name);
            if (--remaining == 0) all_ran.set_value();
        };
    };
    {
        HeldPool held;
        auto wanted = [] { return true; };
        held.pool.submit(Urgency::tile, wanted, record("tile1"));
        held.pool.submit(Urgency::prefetch, wanted, record("prefetch1"));
        held.pool.submit(Urgency::tile, wanted, record("tile2"));
        held.pool.submit(Urgency::stage, wanted, record("stage1"));
        held.pool.submit(Urgency::prefetch, wanted, record("prefetch2"));
        held.pool.submit(Urgency::stage, wanted, record("stage2"));
        held.release();
        all_ran.get_future().wait();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"stage1", "stage2", "prefetch1", "prefetch2", "tile2", "tile1"}));
}

TEST(DecodePool, AJobNobodyWantsIsDroppedWhenItsTurnComes) {
    std::atomic<bool> client_gone{false};
    std::promise<bool> outcome;
    HeldPool held;
    held.pool.submit(Urgency::tile, [&] { return !client_gone.load(); }, [&](bool ran) { outcome.set_value(ran); });
    client_gone = true;  // after it was queued, before its turn
    held.release();
    EXPECT_FALSE(outcome.get_future().get());
    EXPECT_EQ(held.pool.dropped(), 1u);
    EXPECT_EQ(held.pool.started(), 1u);  // the holding job only
}

TEST(DecodePool, UsesNoMoreThreadsThanAsked) {
    DecodePool pool(2);
    EXPECT_EQ(pool.threads(), 2u);
    EXPECT_EQ(DecodePool(0).threads(), 1u);
}

}  // namespace
}  // namespace glimmerdeck::pictures
