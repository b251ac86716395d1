// Starting xdg-open with the page URL after a short delay.

#include "os/browser_opener.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "os/logging.hpp"
#include "os/os_error.hpp"

extern char** environ;

namespace glimmerdeck {

namespace {

constexpr const char* opener = "xdg-open";

void report_failure(const std::string& reason) { app_log().debug("Could not auto-open browser: {}", reason); }

// Started directly with an argument vector, never through a shell, so the URL is only ever data.
void spawn_opener(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    std::string program = opener;
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, opener, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        report_failure(os_error_text(error));
        return;
    }
    // Some openers stay until the browser closes; reap on a thread of its own so nothing else waits.
    std::thread([pid] {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            report_failure(std::string("Launcher ") + opener + " exited with " +
                           (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status)) : "a signal"));
    }).detach();
}

}  // namespace

boost::asio::awaitable<void> open_browser_later(std::string url) {
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(300));
    co_await pause.async_wait(boost::asio::use_awaitable);
    spawn_opener(url);
}

void open_browser_now(const std::string& url) { spawn_opener(url); }

}  // namespace glimmerdeck
