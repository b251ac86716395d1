#pragma once
// The threads that decode pictures, apart from the I/O threads and the blocking pool, taking
// the most urgent waiting job first and dropping jobs nobody wants any more.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace glimmerdeck::pictures {

// Most urgent first: the picture on the stage, the one prefetched for the next step, drawer tiles.
enum class Urgency { stage = 0, prefetch = 1, tile = 2 };

class DecodePool {
public:
    // At most one thread per core; the threads start with the first job.
    explicit DecodePool(unsigned threads);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // `still_wanted` is asked when the job's turn comes; false drops it and calls `run(false)`.
    // Otherwise `run(true)` does the work. Both on a pool thread.
    void submit(Urgency urgency, std::function<bool()> still_wanted, std::function<void(bool)> run);

    std::uint64_t started() const { return started_; }
    std::uint64_t dropped() const { return dropped_; }
    unsigned threads() const { return thread_count_; }

private:
    struct Job {
        Urgency urgency = Urgency::stage;
        std::int64_t order = 0;  // earlier first within the stage and prefetch, latest first among tiles
        std::function<bool()> still_wanted;
        std::function<void(bool)> run;
        bool operator<(const Job& other) const {
            return urgency != other.urgency ? urgency < other.urgency : order < other.order;
        }
    };
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multiset<Job> queue_;
    std::vector<std::thread> threads_;
    unsigned thread_count_;
    std::int64_t sequence_ = 0;
    bool stopping_ = false;
    std::atomic<std::uint64_t> started_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

// One per core, as the hardware reports it.
unsigned decode_threads_for_this_machine();

}  // namespace glimmerdeck::pictures
