#pragma once
// Starts the real server binary for a test and reads what it prints.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct LaunchOptions {
    std::vector<std::string> args;                          // besides --no-open and --port
    std::map<std::string, std::optional<std::string>> env;  // a value sets, nullopt unsets
    bool clear_environment = false;                         // start from an empty environment
    std::string binary;                                     // empty: GLIMMERDECK_BINARY
    std::string working_directory;                          // empty: the test's own
    bool add_port = true;                                   // append --port <free port>
    bool add_no_open = true;
    std::optional<uid_t> run_as;                            // drop to this user (and its group) first
    std::optional<unsigned long> open_files_limit;          // soft and hard RLIMIT_NOFILE of the child
};

struct ExitResult {
    int status = -1;  // exit status, or -1 when killed or timed out
    std::string out;
    std::string err;
};

class ServerProcess {
public:
    // Starts the binary and waits for its banner; throws when it exits or stays silent instead.
    static std::unique_ptr<ServerProcess> start(LaunchOptions options = {});
    ~ServerProcess();

    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string out() const;
    std::string err() const;
    // What the stream holds once `text` appears in it, or after `timeout` without it.
    std::string wait_out(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    std::string wait_err(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    struct Output;  // what the process printed so far

private:
    ServerProcess() = default;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::shared_ptr<Output> output_;
};

// Runs the binary to its end (help, version, start-up failures).
ExitResult run_to_exit(LaunchOptions options, std::chrono::seconds timeout = std::chrono::seconds(10));

std::uint16_t free_port();
std::string binary_path();

}  // namespace test_support
