// One decode per key however many ask at once; the cache answers later asks; a flight whose
// every client left is never made.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <future>

#include "pictures/rendition_service.hpp"

namespace glimmerdeck::pictures {
namespace {

namespace asio = boost::asio;

// Wraps the bytes as a one-by-one scaled rendition inside a Made, which is the form a Maker
// returns.
Made made_of(std::string bytes) {
    return Made{std::make_shared<const Rendition>(Rendition{RenditionSource::scaled, std::move(bytes), {1, 1}}), true};
}

// `answered` separates an ask that finished with no rendition from one that never finished.
struct Asker {
    std::shared_ptr<const Rendition> result;
    bool answered = false;
};

asio::awaitable<void> ask(RenditionService& service, std::string key, std::function<bool()> wanted, Maker make,
                          Asker& into) {
    into.result = co_await service.obtain(key, Urgency::stage, std::move(wanted), std::move(make));
    into.answered = true;
}

TEST(RenditionService, ConcurrentAsksShareOneDecodeAndLaterOnesHitTheCache) {
    RenditionService service(1 << 20, 1);
    asio::io_context context;
    std::atomic<int> makes{0};
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    // Holds the decode until the gate opens, and counts how many decodes really ran.
    Maker slow = [&, opened] {
        opened.wait();
        ++makes;
        return made_of("jpeg");
    };
    std::vector<Asker> askers(5);
    for (auto& asker : askers)
        asio::co_spawn(context, ask(service, "k", {}, slow, asker), asio::detached);
    // poll runs only ready work and then returns, so all five asks reach obtain while the single
    // decode waits at the gate.
    context.poll();  // every ask is in flight before the decode may finish
    gate.set_value();
    // A time limit on the run turns a lost wake-up into a failed assertion instead of a hung test.
    context.run_for(std::chrono::seconds(10));
    for (const auto& asker : askers) {
        ASSERT_TRUE(asker.answered);
        ASSERT_TRUE(asker.result);
        EXPECT_EQ(asker.result->jpeg, "jpeg");
    }
    EXPECT_EQ(makes, 1);

    Asker later;
    // The context stopped when its work ran out, and it runs nothing more until it is restarted.
    context.restart();
    asio::co_spawn(context, ask(service, "k", {}, slow, later), asio::detached);
    context.run_for(std::chrono::seconds(10));
    // The same bytes come back with no new decode, which shows the later ask was answered from the
    // cache.
    EXPECT_EQ(later.result->jpeg, "jpeg");
    EXPECT_EQ(makes, 1);
}

TEST(RenditionService, AFlightWhoseClientsAllLeftIsNotMade) {
    RenditionService service(1 << 20, 1);
    asio::io_context context;
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    Asker blocker, gone, stays;
    std::atomic<int> makes{0};
    // The blocker's decode keeps the service busy until the gate opens, so the next two asks queue
    // behind it.
    asio::co_spawn(context, ask(service, "busy", {}, [opened] { opened.wait(); return made_of("b"); }, blocker),
                   asio::detached);
    context.poll();
    std::atomic<bool> left{false};
    Maker counted = [&] { ++makes; return made_of("x"); };
    asio::co_spawn(context, ask(service, "gone", [&] { return !left.load(); }, counted, gone), asio::detached);
    asio::co_spawn(context, ask(service, "stays", [] { return true; }, counted, stays), asio::detached);
    context.poll();
    // gone stops being wanted while it is still queued and before the blocker finishes, so when
    // its turn comes it is skipped.
    left = true;
    gate.set_value();
    context.run_for(std::chrono::seconds(10));
    EXPECT_TRUE(gone.answered);
    EXPECT_FALSE(gone.result);
    ASSERT_TRUE(stays.result);
    // Only stays runs the counted maker; the blocker's decode uses its own lambda.
    EXPECT_EQ(makes, 1);
    EXPECT_EQ(service.pool().dropped(), 1u);
}

}  // namespace
}  // namespace glimmerdeck::pictures
