/*
 * Runs one io_context per thread, each with a concurrency hint of 1 and a work guard so that it
 * keeps running while idle. run() starts the other contexts on jthreads, which join when run()
 * returns, and blocks on the first context itself; stop() stops every context.
 */
#include "runtime.hpp"

#include <algorithm>
#include <thread>

namespace glimmerdeck {

Runtime::Runtime(unsigned threads) {
    // Creates at least one context, even when zero threads are asked for.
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

void Runtime::run() {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i)
        threads.emplace_back([context = contexts_[i].get()] { context->run(); });
    contexts_.front()->run();
}

void Runtime::stop() {
    for (auto& context : contexts_) context->stop();
}

}  // namespace glimmerdeck
