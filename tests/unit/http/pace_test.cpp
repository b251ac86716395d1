// When each step of a connection has broken its time rules: idle and stalled limits, the head's
// cap, the minimum rate after the grace, and a slow reader seen through its unsent bytes.

#include "http/pace.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace glimmerdeck::http;
using Step = Pace::Step;

namespace {

// The default time point is used as the start of each step, and every event time below is an
// offset from it.
const Pace::Clock::time_point start{};

// Converts fractional seconds to the clock's own duration, so 74.9 becomes 74.9 s after start.
Pace::Clock::time_point at(double seconds) {
    return start + std::chrono::duration_cast<Pace::Clock::duration>(std::chrono::duration<double>(seconds));
}

struct Case {
    const char* name;
    Step step;
    // Bytes read, written or still unsent, reported at their own times.
    std::function<void(Pace&)> events;  // after the step starts at 0 s
    double checked_at;
    bool broken;
};

TEST(Pace, EachStepBreaksOnlyItsOwnRules) {
    const ServerLimits limits;  // idle 75 s, head 15 s, io 60 s, grace 10 s, 500 B/s
    // Worked numbers: a body with 5000 bytes by 9 s earns 5000 / 500 = 10 s past the 10 s grace,
    // so its deadline is 20 s; a head with 10000 bytes earns more time than that but still breaks
    // at its 15 s cap.
    const std::vector<Case> cases = {
        {"idle within its limit", Step::idle, [](Pace&) {}, 74.9, false},
        {"idle too long", Step::idle, [](Pace&) {}, 75, true},
        {"head with no bytes in its grace", Step::head, [](Pace&) {}, 9.9, false},
        {"head with no bytes after its grace", Step::head, [](Pace&) {}, 10.1, true},
        {"head ahead of the rate before its cap", Step::head, [](Pace& p) { p.read_so_far(10000, at(1)); }, 14.9, false},
        {"head ahead of the rate at its cap", Step::head, [](Pace& p) { p.read_so_far(10000, at(1)); }, 15, true},
        {"body earning time by its bytes", Step::body, [](Pace& p) { p.read_so_far(5000, at(9)); }, 19.9, false},
        {"body behind the rate", Step::body, [](Pace& p) { p.read_so_far(5000, at(9)); }, 20.1, true},
        {"body far ahead but stalled", Step::body, [](Pace& p) { p.read_so_far(100'000'000, at(1)); }, 61, true},
        {"body far ahead, stalled under the limit", Step::body,
         [](Pace& p) { p.read_so_far(100'000'000, at(1)); }, 60.9, false},
        {"body counting no byte twice", Step::body,
         [](Pace& p) {
             p.read_so_far(100'000'000, at(1));
             // The same running total reported again is no new progress, so the stall still counts
             // from 1 s and breaks at 61 s.
             p.read_so_far(100'000'000, at(50));
         },
         61, true},
        {"write stalled", Step::write, [](Pace&) {}, 60, true},
        {"write that moved bytes", Step::write, [](Pace& p) { p.wrote(at(30)); }, 89.9, false},
        {"write whose client takes bytes", Step::write,
         [](Pace& p) {
             p.unsent(1000, at(1));
             // Unsent bytes falling from 1000 to 900 at 50 s count as progress, moving the 60 s
             // stall limit to 110 s.
             p.unsent(900, at(50));
         },
         109.9, false},
        {"write whose unsent bytes only grew", Step::write,
         [](Pace& p) {
             p.unsent(1000, at(1));
             // Unsent bytes that only grew are not progress, so the limit still counts from 0 s
             // and breaks at 60 s.
             p.unsent(2000, at(30));
         },
         60, true},
        {"write whose first unsent count is no progress", Step::write, [](Pace& p) { p.unsent(0, at(30)); }, 60, true},
        {"no step", Step::none, [](Pace&) {}, 1e6, false},
    };
    for (const Case& test : cases) {
        // Each case uses a fresh Pace, so no reads or writes carry over from the previous case.
        Pace pace(limits);
        pace.start(test.step, start);
        test.events(pace);
        EXPECT_EQ(pace.broken(at(test.checked_at)), test.broken) << test.name;
    }
}

TEST(Pace, LingerEndsAfterItsOwnLength) {
    const ServerLimits limits;
    Pace pace(limits);
    // A linger of 2 s breaks at 2 s, not at the 75 s idle limit.
    pace.start_linger(std::chrono::seconds(2), start);
    EXPECT_FALSE(pace.broken(at(1.9)));
    EXPECT_TRUE(pace.broken(at(2)));
    // Starting a step replaces the linger's deadline with the rules of that step.
    pace.start(Step::idle, at(2));
    EXPECT_FALSE(pace.broken(at(60))) << "a new step starts its own rules";
}

}  // namespace
