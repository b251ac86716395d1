// Time rules of the connection steps: idle, head, body, write and the closing linger.

#include "http/pace.hpp"

namespace glimmerdeck::http {

// Each step begins with no progress counted. Clearing unsent_ makes the first write-step sample a
// baseline rather than a drop.
void Pace::start(Step step, Clock::time_point now) {
    step_ = step;
    started_ = moved_ = now;
    bytes_ = 0;
    unsent_.reset();
}

void Pace::start_linger(Clock::duration length, Clock::time_point now) {
    start(Step::linger, now);
    linger_ = length;
}

// The bytes are a running total for the step, so a repeated sample of the same size does not count
// as movement.
void Pace::read_so_far(std::uint64_t bytes, Clock::time_point now) {
    if (bytes <= bytes_) return;
    bytes_ = bytes;
    moved_ = now;
}

void Pace::wrote(Clock::time_point now) { moved_ = now; }

void Pace::unsent(std::uint64_t bytes, Clock::time_point now) {
    if (step_ != Step::write) return;
    // Only a fall in queued bytes after an earlier sample counts as the client reading.
    if (unsent_ && bytes < *unsent_) moved_ = now;
    unsent_ = bytes;
}

bool Pace::behind_rate(Clock::time_point now) const {
    // Each byte read earns time. For example, 5000 bytes at a min_request_rate of 1000 earns 5
    // seconds on top of request_grace before the step counts as too slow.
    const std::chrono::duration<double> earned(static_cast<double>(bytes_) / limits_.min_request_rate);
    return now - started_ > limits_.request_grace + earned;
}

bool Pace::broken(Clock::time_point now) const {
    switch (step_) {
        case Step::none: return false;
        // Idle and linger are measured from the step's start, so progress does not extend them.
        case Step::idle: return now - started_ >= limits_.idle_timeout;
        case Step::head:
            return now - started_ >= limits_.head_timeout || now - moved_ >= limits_.io_timeout || behind_rate(now);
        case Step::body: return now - moved_ >= limits_.io_timeout || behind_rate(now);
        case Step::write: return now - moved_ >= limits_.io_timeout;
        case Step::linger: return now - started_ >= linger_;
    }
    // Reached only for a value outside the enum.
    return false;
}

}  // namespace glimmerdeck::http
