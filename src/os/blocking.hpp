#pragma once
// Runs file-system work on a pool of its own so that I/O threads never wait for a disk.

#include <boost/asio/async_result.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <type_traits>
#include <utility>

namespace glimmerdeck {

// The process-wide pool for blocking work, created on first use.
boost::asio::thread_pool& blocking_pool();

namespace detail {

// Calls `work` on the pool, then hands its result (or exception) to `handler` on the handler's own executor.
template <class Result, class Handler, class Work>
void complete_on_pool(Handler handler, Work work) {
    boost::asio::post(blocking_pool(), [handler = std::move(handler), work = std::move(work)]() mutable {
        std::exception_ptr error;
        Result result{};
        try {
            if constexpr (std::is_void_v<Result>) work();
            else result = work();
        } catch (...) {
            error = std::current_exception();
        }
        auto executor = boost::asio::get_associated_executor(handler);
        boost::asio::dispatch(executor, [handler = std::move(handler), error, result = std::move(result)]() mutable {
            if constexpr (std::is_void_v<Result>) std::move(handler)(error);
            else std::move(handler)(error, std::move(result));
        });
    });
}

}  // namespace detail

// co_await run_blocking(f): calls f() on the blocking pool and resumes the caller on its own
// executor with f's result (or its exception).
// Pass a named closure when it owns non-trivial captures: g++ 12 corrupts such closures when
// they are temporaries inside a co_await expression.
template <class F>
auto run_blocking(F f) {
    using Result = std::invoke_result_t<F&>;
    static_assert(std::is_void_v<Result> || std::is_default_constructible_v<Result>,
                  "results of blocking work must be default-constructible");
    using Signature = std::conditional_t<std::is_void_v<Result>, void(std::exception_ptr),
                                         void(std::exception_ptr, std::conditional_t<std::is_void_v<Result>, int, Result>)>;
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, Signature>(
        [](auto handler, F work) { detail::complete_on_pool<Result>(std::move(handler), std::move(work)); },
        boost::asio::use_awaitable, std::move(f));
}

}  // namespace glimmerdeck
