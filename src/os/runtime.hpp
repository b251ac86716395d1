#pragma once
// The run-time: one single-threaded I/O context per logical processor. A connection lives on one
// context for its whole life, so its steps need no strand and no lock.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <vector>

namespace glimmerdeck {

class Runtime {
public:
    explicit Runtime(unsigned threads);

    // Start-up and the accept loop run here.
    boost::asio::io_context& main_context() { return *contexts_.front(); }
    std::vector<boost::asio::any_io_executor> executors() const;

    // Runs every context, the first on the calling thread, until stop().
    void run();
    void stop();

private:
    using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    std::vector<WorkGuard> guards_;
};

}  // namespace glimmerdeck
