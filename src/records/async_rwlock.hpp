#pragma once
// A fair asynchronous reader-writer lock for coroutines. Waiters are suspended coroutines, not
// blocked threads, and are admitted in arrival order: a waiting writer holds back every reader
// that comes after it, so a stream of readers cannot starve it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace glimmerdeck {

class AsyncRwLock {
public:
    class ReadGuard;
    class WriteGuard;

    AsyncRwLock() = default;
    AsyncRwLock(const AsyncRwLock&) = delete;
    AsyncRwLock& operator=(const AsyncRwLock&) = delete;

    boost::asio::awaitable<ReadGuard> read();
    boost::asio::awaitable<WriteGuard> write();

private:
    struct Waiter {
        bool writer;
        std::function<void()> resume;  // posts the suspended coroutine back to its executor
    };

    boost::asio::awaitable<void> acquire(bool writer);
    void release_read();
    void release_write();
    // Admits waiters from the front of the queue while the lock state allows; the caller holds mutex_.
    void admit_waiters(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::size_t readers_ = 0;
    bool writer_ = false;
    std::deque<Waiter> waiters_;
};

class AsyncRwLock::ReadGuard {
public:
    explicit ReadGuard(AsyncRwLock& lock) : lock_(&lock) {}
    ReadGuard(ReadGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    ReadGuard& operator=(ReadGuard&&) = delete;
    ~ReadGuard() { unlock(); }
    void unlock() {
        if (lock_) std::exchange(lock_, nullptr)->release_read();
    }

private:
    AsyncRwLock* lock_;
};

class AsyncRwLock::WriteGuard {
public:
    explicit WriteGuard(AsyncRwLock& lock) : lock_(&lock) {}
    WriteGuard(WriteGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    WriteGuard& operator=(WriteGuard&&) = delete;
    ~WriteGuard() { unlock(); }
    void unlock() {
        if (lock_) std::exchange(lock_, nullptr)->release_write();
    }

private:
    AsyncRwLock* lock_;
};

inline boost::asio::awaitable<AsyncRwLock::ReadGuard> AsyncRwLock::read() {
    co_await acquire(false);
    co_return ReadGuard(*this);
}

inline boost::asio::awaitable<AsyncRwLock::WriteGuard> AsyncRwLock::write() {
    co_await acquire(true);
    co_return WriteGuard(*this);
}

inline boost::asio::awaitable<void> AsyncRwLock::acquire(bool writer) {
    {
        std::lock_guard lock(mutex_);
        const bool free_for_me = writer ? (!writer_ && readers_ == 0) : !writer_;
        if (waiters_.empty() && free_for_me) {
            writer ? (void)(writer_ = true) : (void)++readers_;
            co_return;
        }
    }
    co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
        [this, writer](auto handler) {
            std::unique_lock lock(mutex_);
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            waiters_.push_back(Waiter{writer, [shared] {
                                          auto executor = boost::asio::get_associated_executor(*shared);
                                          boost::asio::post(executor, [shared] { std::move(*shared)(); });
                                      }});
            // The lock may have been released between the fast path and here.
            admit_waiters(lock);
        },
        boost::asio::use_awaitable);
}

inline void AsyncRwLock::release_read() {
    std::unique_lock lock(mutex_);
    --readers_;
    admit_waiters(lock);
}

inline void AsyncRwLock::release_write() {
    std::unique_lock lock(mutex_);
    writer_ = false;
    admit_waiters(lock);
}

inline void AsyncRwLock::admit_waiters(std::unique_lock<std::mutex>& lock) {
    std::deque<std::function<void()>> admitted;
    while (!waiters_.empty() && !writer_) {
        Waiter& next = waiters_.front();
        if (next.writer) {
            if (readers_ != 0) break;
            writer_ = true;
        } else {
            ++readers_;
        }
        admitted.push_back(std::move(next.resume));
        waiters_.pop_front();
    }
    lock.unlock();
    for (auto& resume : admitted) resume();
}

}  // namespace glimmerdeck
