#pragma once
// The time rules of the step a connection is in, which its watchdog checks once a second.

#include <chrono>
#include <cstdint>
#include <optional>

#include "http/server_limits.hpp"

namespace glimmerdeck::http {

class Pace {
public:
    using Clock = std::chrono::steady_clock;
    enum class Step { none, idle, head, body, write, linger };

    explicit Pace(const ServerLimits& limits) : limits_(limits) {}

    // Each step starts the rules that hold for it; `none` holds to none.
    void start(Step step, Clock::time_point now = Clock::now());
    // Closing after an answer: a fixed time only.
    void start_linger(Clock::duration length, Clock::time_point now = Clock::now());
    // Bytes of the head or body read so far in this step; more than before counts as progress.
    void read_so_far(std::uint64_t bytes, Clock::time_point now = Clock::now());
    // Bytes of a response moved to the socket.
    void wrote(Clock::time_point now = Clock::now());
    // While writing, the socket's bytes not yet taken by the client: a drop means the client
    // reads, even when the kernel does not yet report room for more.
    void unsent(std::uint64_t bytes, Clock::time_point now = Clock::now());

    Step step() const { return step_; }
    // Whether the step broke its rules: idle or stalled too long, or a head or body that fell
    // behind the minimum rate after its grace.
    bool broken(Clock::time_point now = Clock::now()) const;

private:
    bool behind_rate(Clock::time_point now) const;

    const ServerLimits& limits_;
    Step step_ = Step::none;
    Clock::time_point started_;
    Clock::time_point moved_;
    Clock::duration linger_{};
    std::uint64_t bytes_ = 0;
    std::optional<std::uint64_t> unsent_;
};

}  // namespace glimmerdeck::http
