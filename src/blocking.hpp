#pragma once
// Runs file-system work on a pool of its own so that I/O threads never wait for a disk.

#include <boost/asio/async_result.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace glimmerdeck {

// The process-wide pool for blocking work, created on first use.
boost::asio::thread_pool& blocking_pool();

// co_await run_blocking(f): calls f() on the blocking pool and resumes the caller on its own
// executor with f's result (or its exception).
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(F f) {
    using Result = std::invoke_result_t<F&>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    auto outcome = co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                       void(std::exception_ptr, std::optional<Value>)>(
        [](auto handler, F work) {
            boost::asio::post(blocking_pool(), [handler = std::move(handler), work = std::move(work)]() mutable {
                std::exception_ptr error;
                std::optional<Value> value;
                try {
                    if constexpr (std::is_void_v<Result>) {
                        work();
                        value.emplace();
                    } else {
                        value.emplace(work());
                    }
                } catch (...) {
                    error = std::current_exception();
                }
                auto executor = boost::asio::get_associated_executor(handler);
                boost::asio::dispatch(executor, [handler = std::move(handler), error, value = std::move(value)]() mutable {
                    std::move(handler)(error, std::move(value));
                });
            });
        },
        boost::asio::use_awaitable, std::move(f));
    if constexpr (!std::is_void_v<Result>) co_return std::move(*outcome);
}

}  // namespace glimmerdeck
