// Starting the server binary for a test and reading what it prints.

#include "server_process.hpp"

#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test_support {

// Output is shared between the two reader threads and the test thread. mutex guards out and err,
// and it is mutable so const readers can lock it. readers must be joined before the threads' fds
// and Output go away.
struct ServerProcess::Output {
    mutable std::mutex mutex;
    std::string out, err;
    std::vector<std::thread> readers;
};

namespace {

// Appends everything read from fd to one member until EOF or an error, then closes fd. The
// pointer-to-member picks out or err, so one function serves both pipes. The shared_ptr keeps
// Output alive for as long as the thread runs.
void read_pipe(int fd, std::shared_ptr<ServerProcess::Output> output, std::string ServerProcess::Output::*field) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        std::lock_guard lock(output->mutex);
        ((*output).*field).append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

// Runs in the forked child. It points stdout and stderr at the pipes and stdin at /dev/null, then
// applies environment, directory, file limit and user, and execs. Each failure has its own exit
// code, readable through ExitResult: 126 chdir, 124 setrlimit, 125 identity, 127 exec. _exit skips
// the parent's atexit handlers and buffers copied into the child.
[[noreturn]] void exec_child(const LaunchOptions& options, const std::vector<std::string>& args, int out_fd, int err_fd) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    // Clearing comes before the env entries, so with clear_environment the entries form the whole
    // environment.
    if (options.clear_environment) ::clearenv();
    for (const auto& [name, value] : options.env) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) ::_exit(126);
    if (options.open_files_limit) {
        const rlimit limit{*options.open_files_limit, *options.open_files_limit};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(124);
    }
    // Supplementary groups are dropped first, and setgid must precede setuid, because after
    // leaving root the group could no longer change. The group id set is the same number as the
    // user id.
    if (options.run_as) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(*options.run_as) != 0 || ::setuid(*options.run_as) != 0)
            ::_exit(125);
    }
    // argv[0] is the binary path itself; execv does no PATH search.
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

// Throws when GLIMMERDECK_BINARY is unset; it is used whenever options.binary is empty.
std::string binary_path() {
    const char* path = std::getenv("GLIMMERDECK_BINARY");
    if (path == nullptr) throw std::runtime_error("GLIMMERDECK_BINARY is not set");
    return path;
}

// Binding port 0 on loopback lets the kernel pick a free port, which is released when the acceptor
// closes. Another process may take it before the server binds, which start() handles by retrying.
std::uint16_t free_port() {
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// Arguments are the binary, then options.args, then --no-open, then --port N. The pipes are
// close-on-exec, and dup2 gives the child plain copies on fds 1 and 2. The parent closes its write
// ends so the readers see EOF once the child exits.
static pid_t launch(const LaunchOptions& options, std::uint16_t port, std::shared_ptr<ServerProcess::Output> output) {
    std::vector<std::string> args{options.binary.empty() ? binary_path() : options.binary};
    args.insert(args.end(), options.args.begin(), options.args.end());
    if (options.add_no_open) args.push_back("--no-open");
    if (options.add_port) {
        args.push_back("--port");
        args.push_back(std::to_string(port));
    }
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) exec_child(options, args, out_pipe[1], err_pipe[1]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    output->readers.emplace_back(read_pipe, out_pipe[0], output, &ServerProcess::Output::out);
    output->readers.emplace_back(read_pipe, err_pipe[0], output, &ServerProcess::Output::err);
    return pid;
}

// A join returns only after its pipe reaches EOF, meaning every holder of the write end has
// exited.
static void join_readers(ServerProcess::Output& output) {
    for (auto& reader : output.readers)
        if (reader.joinable()) reader.join();
}

// Tries at most three times. Each attempt checks stdout for the banner every 10 ms for up to 20 s.
// When the child exits, pid_ becomes -1 so the destructor will not kill it, and the readers are
// joined so all output is captured. A "Failed to bind" in stderr leads to another try; any other
// exit throws.
std::unique_ptr<ServerProcess> ServerProcess::start(LaunchOptions options) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::unique_ptr<ServerProcess> server(new ServerProcess());
        server->port_ = free_port();
        server->output_ = std::make_shared<Output>();
        server->pid_ = launch(options, server->port_, server->output_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (server->out().find(" Glimmerdeck is running at: ") != std::string::npos) return server;
            int status = 0;
            if (::waitpid(server->pid_, &status, WNOHANG) == server->pid_) {
                server->pid_ = -1;
                join_readers(*server->output_);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // pid_ still positive means the deadline passed with the child alive. Leaving by exception
        // destroys server, which kills it.
        if (server->pid_ > 0) throw std::runtime_error("server printed no banner: " + server->out() + server->err());
        // The port may have been taken between choosing and binding it: try another.
        if (server->err().find("Failed to bind") == std::string::npos)
            throw std::runtime_error("server exited: " + server->out() + server->err());
    }
    throw std::runtime_error("server could not bind a free port");
}

// SIGKILL then waitpid reaps the child. Joining afterwards waits for its pipes to drain.
ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_) join_readers(*output_);
}

// Returns a copy taken under the lock, since reader threads may be appending at the same moment.
std::string ServerProcess::out() const {
    std::lock_guard lock(output_->mutex);
    return output_->out;
}

std::string ServerProcess::err() const {
    std::lock_guard lock(output_->mutex);
    return output_->err;
}

// Polls every 10 ms and returns a copy of the stream once text appears or the deadline has passed,
// so the caller must check for text itself. The lock is released during the sleep so readers can
// append.
static std::string wait_for_text(const ServerProcess::Output& output, const std::string ServerProcess::Output::*field,
                                 std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(output.mutex);
            const std::string& stream = output.*field;
            if (stream.find(text) != std::string::npos || std::chrono::steady_clock::now() > deadline) return stream;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ServerProcess::wait_out(std::string_view text, std::chrono::milliseconds timeout) const {
    return wait_for_text(*output_, &Output::out, text, timeout);
}

std::string ServerProcess::wait_err(std::string_view text, std::chrono::milliseconds timeout) const {
    return wait_for_text(*output_, &Output::err, text, timeout);
}

// Launches without waiting for a banner and polls waitpid every 10 ms. On timeout the child is
// killed and reaped, and status is forced to -1. A port is only chosen when add_port is set;
// otherwise 0 is passed and unused.
ExitResult run_to_exit(LaunchOptions options, std::chrono::seconds timeout) {
    auto output = std::make_shared<ServerProcess::Output>();
    const pid_t pid = launch(options, options.add_port ? free_port() : 0, output);
    ExitResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Joined before out and err are copied, so every byte the child wrote is included.
    join_readers(*output);
    // Death by signal also gives -1, since WIFEXITED is false; for example, exit(2) gives 2.
    result.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = output->out;
    result.err = output->err;
    return result;
}

}  // namespace test_support
