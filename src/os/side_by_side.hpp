#pragma once
// Runs two independent pieces of work at the same time: one on a helper thread, one on the
// calling thread. Used where a scan's own steps split cleanly in two.

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace glimmerdeck {

// Calls `first` here and `second` on a helper thread, and returns when both are done. When
// the work is too small to be `worth_a_thread`, or no thread can be had, both run here one
// after the other. An exception from either is rethrown here once both have finished.
template <class First, class Second>
void run_side_by_side(bool worth_a_thread, First&& first, Second&& second) {
    if (!worth_a_thread) {
        first();
        second();
        return;
    }
    std::exception_ptr second_error;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                second();
            } catch (...) {
                second_error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    std::exception_ptr first_error;
    try {
        first();
    } catch (...) {
        first_error = std::current_exception();
    }
    helper.join();
    if (first_error) std::rethrow_exception(first_error);
    if (second_error) std::rethrow_exception(second_error);
}

}  // namespace glimmerdeck
