// Starting one single-threaded I/O context per core and running them.

#include "os/runtime.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include "os/logging.hpp"

namespace glimmerdeck {

Runtime::Runtime(unsigned threads) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) {
        contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
        guards_.push_back(boost::asio::make_work_guard(*contexts_.back()));
    }
}

std::vector<boost::asio::any_io_executor> Runtime::executors() const {
    std::vector<boost::asio::any_io_executor> executors;
    for (const auto& context : contexts_) executors.push_back(context->get_executor());
    return executors;
}

namespace {

// A failure that escapes a handler is logged and the thread goes on serving everyone else.
void run_until_stopped(boost::asio::io_context& context) {
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception& error) {
            server_log().error("handler failed: {}", error.what());
        } catch (...) {
            server_log().error("handler failed: unknown exception");
        }
    }
}

}  // namespace

void Runtime::run() {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i)
        threads.emplace_back([context = contexts_[i].get()] { run_until_stopped(*context); });
    run_until_stopped(*contexts_.front());
}

void Runtime::stop() {
    for (auto& context : contexts_) context->stop();
}

}  // namespace glimmerdeck
