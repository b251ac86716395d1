#pragma once
// What a scan running in the background shares with whoever watches it.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace glimmerdeck {

// Every field is optional; a default one costs the scan nothing.
struct ScanControl {
    const std::atomic<bool>* stop = nullptr;      // checked at every folder entry and between steps
    std::atomic<std::uint64_t>* found = nullptr;  // media files met so far, raised as the walk goes
    std::chrono::microseconds entry_delay{0};     // a pause at every folder entry (tests only)

    bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
};

// Thrown inside a scan when its control says stop; the scan turns it into its outcome.
struct ScanStopped {};

}  // namespace glimmerdeck
