// The connection count stays exact whatever order eviction, the evicted connection's wake-up,
// its close and its end happen in, and only idle or stalled connections are given up.

#include "http/connection_registry.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using glimmerdeck::http::ConnectionRegistry;
using State = ConnectionRegistry::State;
using Entry = std::shared_ptr<ConnectionRegistry::Entry>;

namespace {

constexpr double min_rate = 500;

// One connection as the server drives it: an open socket on the test's executor.
struct FakeConnection {
    explicit FakeConnection(asio::io_context& context) : socket(context) { socket.open(asio::ip::tcp::v4()); }
    asio::ip::tcp::socket socket;
    Entry entry;
};

class Registry : public ::testing::Test {
protected:
    FakeConnection* connect() {
        auto& connection = connections_.emplace_back(context_);
        connection.entry = registry_.admit(context_.get_executor());
        if (!connection.entry) {
            connections_.pop_back();
            return nullptr;
        }
        connection.entry->socket = &connection.socket;
        return &connection;
    }
    void run_posted() {
        context_.restart();
        context_.poll();
    }

    asio::io_context context_;
    ConnectionRegistry registry_{1, min_rate};
    std::list<FakeConnection> connections_;
};

// The steps after the idle connection `old` was given up for `fresh`.
enum class Step { close_runs, old_wakes, old_leaves };

TEST_F(Registry, CountStaysExactInEveryOrderOfCloseWakeAndEnd) {
    const std::vector<std::vector<Step>> orders = {
        {Step::close_runs, Step::old_leaves},
        {Step::old_wakes, Step::close_runs, Step::old_leaves},
        {Step::old_wakes, Step::old_leaves, Step::close_runs},
        {Step::close_runs, Step::old_wakes, Step::old_leaves},
        {Step::old_leaves, Step::close_runs},
    };
    for (const State old_state : {State::idle, State::reading}) {
        for (const auto& order : orders) {
            SCOPED_TRACE(std::to_string(&order - orders.data()) + (old_state == State::idle ? " idle" : " reading"));
            FakeConnection* old = connect();
            ASSERT_TRUE(old);
            ASSERT_TRUE(registry_.mark(old->entry, old_state));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a reader with no bytes falls behind
            FakeConnection* fresh = connect();
            ASSERT_TRUE(fresh) << "the new client was refused";
            EXPECT_EQ(registry_.open(), 1u);
            for (const Step step : order) {
                if (step == Step::close_runs) run_posted();
                if (step == Step::old_wakes) {
                    // Read its next request just before the close came: it must end, not serve uncounted.
                    EXPECT_FALSE(registry_.mark(old->entry, State::busy));
                    EXPECT_FALSE(registry_.mark(old->entry, State::idle));
                }
                if (step == Step::old_leaves) registry_.leave(old->entry);
                EXPECT_EQ(registry_.open(), 1u);
            }
            const bool left_before_close = std::find(order.begin(), order.end(), Step::old_leaves) <
                                           std::find(order.begin(), order.end(), Step::close_runs);
            EXPECT_EQ(old->socket.is_open(), left_before_close) << "the given-up connection was not closed";
            EXPECT_TRUE(fresh->socket.is_open());
            registry_.leave(fresh->entry);
            EXPECT_EQ(registry_.open(), 0u);
            connections_.clear();
        }
    }
}

TEST_F(Registry, BusyOrKeepingPaceConnectionsAreNotGivenUp) {
    FakeConnection* busy = connect();
    ASSERT_TRUE(busy);
    EXPECT_FALSE(connect()) << "a busy connection was given up";

    ASSERT_TRUE(registry_.mark(busy->entry, State::reading));
    ConnectionRegistry::note_reading_bytes(*busy->entry, 1'000'000);  // far ahead of the minimum rate
    EXPECT_FALSE(connect()) << "a reader keeping pace was given up";
    run_posted();
    EXPECT_TRUE(busy->socket.is_open());
    EXPECT_EQ(registry_.open(), 1u);
}

TEST(RegistryChoice, IdleGoesFirstThenTheReaderFurthestBehind) {
    asio::io_context context;
    ConnectionRegistry registry(3, min_rate);
    std::list<FakeConnection> connections;
    auto connect = [&] {
        auto& connection = connections.emplace_back(context);
        connection.entry = registry.admit(context.get_executor());
        if (connection.entry) connection.entry->socket = &connection.socket;
        return connection.entry != nullptr;
    };
    ASSERT_TRUE(connect() && connect() && connect());
    auto it = connections.begin();
    FakeConnection& behind = *it++;
    FakeConnection& ahead = *it++;
    FakeConnection& idle = *it;
    ASSERT_TRUE(registry.mark(behind.entry, State::reading));
    ASSERT_TRUE(registry.mark(ahead.entry, State::reading));
    ConnectionRegistry::note_reading_bytes(*ahead.entry, 1'000'000);
    ASSERT_TRUE(registry.mark(idle.entry, State::idle));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));

    ASSERT_TRUE(connect());
    context.poll();
    EXPECT_FALSE(idle.socket.is_open());
    EXPECT_TRUE(behind.socket.is_open());

    ASSERT_TRUE(connect());
    context.restart();
    context.poll();
    EXPECT_FALSE(behind.socket.is_open());
    EXPECT_TRUE(ahead.socket.is_open());
    EXPECT_EQ(registry.open(), 3u);
}

// Random interleavings of admissions, steps, posted closes and ends, with each connection
// ending as the server's would once its socket is closed or it is told it was given up.
TEST(RegistryModel, CountEqualsLiveConnectionsUnderRandomOrders) {
    constexpr std::size_t cap = 5;
    asio::io_context context;
    ConnectionRegistry registry(cap, min_rate);
    std::list<FakeConnection> live;
    std::mt19937 random(19);
    for (int step = 0; step < 20000; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        if (action < 3) {
            auto& connection = live.emplace_back(context);
            connection.entry = registry.admit(context.get_executor());
            if (connection.entry) {
                connection.entry->socket = &connection.socket;
            } else {
                live.pop_back();
            }
        } else if (action < 8 && !live.empty()) {
            auto it = std::next(live.begin(), std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random));
            const State state = static_cast<State>(std::uniform_int_distribution<int>(0, 2)(random));
            const bool ends = !registry.mark(it->entry, state) || action == 7;
            if (ends) {
                registry.leave(it->entry);
                live.erase(it);
            }
        } else {
            context.restart();
            context.poll();
            for (auto it = live.begin(); it != live.end();) {
                if (it->socket.is_open()) {
                    ++it;
                    continue;
                }
                registry.leave(it->entry);
                it = live.erase(it);
            }
        }
        // Given-up connections whose close has not run yet are still open but already
        // counted out; once every posted close has run, the count is the live connections.
        if (action >= 8) {
            ASSERT_EQ(registry.open(), live.size()) << "step " << step;
        }
        ASSERT_LE(registry.open(), cap);
    }
}

}  // namespace
