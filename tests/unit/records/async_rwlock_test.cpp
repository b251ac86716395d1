// The fair asynchronous reader-writer lock: sharing, exclusion, arrival order, no blocked threads.

#include "records/async_rwlock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using glimmerdeck::AsyncRwLock;

namespace {

// Everything runs on one io_context driven by poll, so `order` records exactly when each coroutine
// got the lock, with no threads involved.
class AsyncRwLockTest : public ::testing::Test {
protected:
    asio::io_context context;
    AsyncRwLock lock;
    std::vector<std::string> order;

    // The guard dies when the coroutine ends, so a plain reader or writer releases the lock right
    // after recording its name.
    void spawn_reader(std::string name) {
        asio::co_spawn(context, [this, name]() -> asio::awaitable<void> {
            auto guard = co_await lock.read();
            order.push_back(name);
        }, asio::detached);
    }
    void spawn_writer(std::string name) {
        asio::co_spawn(context, [this, name]() -> asio::awaitable<void> {
            auto guard = co_await lock.write();
            order.push_back(name);
        }, asio::detached);
    }
    // A reader that keeps the lock until `held` is reset.
    void spawn_holding_reader(std::optional<AsyncRwLock::ReadGuard>& held) {
        // The guard moves into `held`, which outlives the coroutine, so the read lock stays taken
        // until the test resets it.
        asio::co_spawn(context, [this, &held]() -> asio::awaitable<void> {
            held.emplace(co_await lock.read());
            order.push_back("holder");
        }, asio::detached);
    }
    // poll stops the context once no work is ready, so it must be restarted before each further
    // poll; waiters still suspended on the lock stay suspended.
    void drain() {
        context.restart();
        context.poll();
    }
};

TEST_F(AsyncRwLockTest, ReadersShareTheLock) {
    std::optional<AsyncRwLock::ReadGuard> held;
    spawn_holding_reader(held);
    spawn_reader("second reader");
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"holder", "second reader"}));
}

TEST_F(AsyncRwLockTest, WaitingWriterHoldsBackLaterReaders) {
    std::optional<AsyncRwLock::ReadGuard> held;
    spawn_holding_reader(held);
    // Draining first makes the holder own the lock before the writer arrives.
    drain();
    spawn_writer("writer");
    drain();
    // Only a read lock is held, so nothing but the queued writer can keep this reader out.
    spawn_reader("late reader");
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"holder"})) << "the late reader overtook the waiting writer";

    // Releasing the holder admits the writer; its guard drops as it finishes, which then admits
    // the late reader within the same drain.
    held.reset();
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"holder", "writer", "late reader"}));
}

TEST_F(AsyncRwLockTest, WaitersAreServedInArrivalOrder) {
    std::optional<AsyncRwLock::ReadGuard> held;
    spawn_holding_reader(held);
    drain();
    // Each arrival is drained on its own, so the queue order is exactly this list, with readers r1
    // and r2 between the two writers.
    for (const char* name : {"w1", "r1", "r2", "w2", "r3"}) {
        name[0] == 'w' ? spawn_writer(name) : spawn_reader(name);
        drain();
    }
    held.reset();
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"holder", "w1", "r1", "r2", "w2", "r3"}));
}

TEST_F(AsyncRwLockTest, WaitingDoesNotBlockTheThread) {
    std::optional<AsyncRwLock::ReadGuard> held;
    spawn_holding_reader(held);
    spawn_writer("writer");
    // Posted while the writer waits; it runs in the same poll, which shows that waiting suspends
    // the coroutine rather than the thread.
    asio::post(context, [this] { order.push_back("other work"); });
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"holder", "other work"}));
    held.reset();
    drain();
    EXPECT_EQ(order.back(), "writer");
}

TEST(AsyncRwLockThreads, NoReaderEverSeesAWriterInside) {
    asio::io_context context;
    AsyncRwLock lock;
    std::atomic<int> readers_inside{0}, writers_inside{0}, violations{0}, done{0};
    constexpr int tasks = 400;
    for (int i = 0; i < tasks; ++i) {
        // Every fifth task writes, giving 80 writers and 320 readers, each on its own strand, run
        // across four threads.
        const bool writer = i % 5 == 0;
        asio::co_spawn(asio::make_strand(context), [&, writer]() -> asio::awaitable<void> {
            asio::steady_timer pause(co_await asio::this_coro::executor);
            if (writer) {
                auto guard = co_await lock.write();
                // fetch_add returns the old count, so a nonzero result means another writer was
                // already inside.
                if (writers_inside.fetch_add(1) != 0 || readers_inside.load() != 0) ++violations;
                // The timed pause keeps the lock held across a suspension, which gives other
                // threads time to break in if exclusion failed.
                pause.expires_after(std::chrono::microseconds(50));
                co_await pause.async_wait(asio::use_awaitable);
                writers_inside.fetch_sub(1);
            } else {
                auto guard = co_await lock.read();
                readers_inside.fetch_add(1);
                if (writers_inside.load() != 0) ++violations;
                pause.expires_after(std::chrono::microseconds(20));
                co_await pause.async_wait(asio::use_awaitable);
                readers_inside.fetch_sub(1);
            }
            ++done;
        }, asio::detached);
    }
    std::vector<std::thread> threads;
    // On each thread, run returns once every task has finished and no work is left.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { context.run(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(done.load(), tasks);
    EXPECT_EQ(violations.load(), 0);
}

}  // namespace
