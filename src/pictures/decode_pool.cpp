// The decode threads and their queue ordered by urgency.

#include "pictures/decode_pool.hpp"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace glimmerdeck::pictures {

namespace {

// Decodes are background work beside the browser showing their results, often on this very
// machine, and beside the I/O threads streaming video: they yield the cores when those want them.
// Nice is per thread on Linux; a failure leaves the thread as it was.
void lower_this_thread_priority() {
    constexpr int decode_niceness = 10;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), decode_niceness);
}

}  // namespace

unsigned decode_threads_for_this_machine() { return std::max(1u, std::thread::hardware_concurrency()); }

DecodePool::DecodePool(unsigned threads) : thread_count_(std::max(1u, threads)) {}

DecodePool::~DecodePool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void DecodePool::submit(Urgency urgency, std::function<bool()> still_wanted, std::function<void(bool)> run) {
    {
        std::lock_guard lock(mutex_);
        ++sequence_;
        const std::int64_t order = urgency == Urgency::tile ? -sequence_ : sequence_;
        queue_.insert(Job{urgency, order, std::move(still_wanted), std::move(run)});
        if (threads_.size() < thread_count_) threads_.emplace_back([this] { work(); });
    }
    wake_.notify_one();
}

void DecodePool::work() {
    lower_this_thread_priority();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.extract(queue_.begin()).value());
        }
        const bool wanted = job.still_wanted();
        if (wanted) ++started_;
        else ++dropped_;
        job.run(wanted);
    }
}

}  // namespace glimmerdeck::pictures
