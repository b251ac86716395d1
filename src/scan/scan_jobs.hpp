#pragma once
// Scan jobs: a scan that runs in the background while the page asks how far it got, and that
// stops when told to or when nobody asks any more.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "records/session_store.hpp"
#include "http/message.hpp"
#include "os/folder_roots.hpp"

namespace glimmerdeck {

struct ScanJobSettings {
    std::chrono::microseconds entry_delay{0};              // a pause at every folder entry (tests only)
    std::chrono::milliseconds lease{10000};                 // a running job nobody polls for this long stops
    std::chrono::milliseconds kept_after_end{60'000};      // a finished job is forgotten after this
    std::chrono::milliseconds sweep_interval{100};         // how often leases and ends are looked at
};

class ScanJobs {
public:
    // `sessions` must outlive every job: a finished scan is stored there.
    ScanJobs(SessionStore& sessions, ScanJobSettings settings = {});
    ~ScanJobs();
    ScanJobs(const ScanJobs&) = delete;
    ScanJobs& operator=(const ScanJobs&) = delete;

    // POST /api/scan-jobs: 202 with the new job's id; the walk runs on the blocking pool.
    // Refuses a folder outside `roots` before any walk, as the scan endpoint does.
    boost::asio::awaitable<http::Response> start_handler(const FolderRoots& roots, http::Request& request);
    // GET /api/scan-jobs/{job_id}: its state, how many media files it has found, and once done the
    // new session's summary. Counts as a poll that keeps the job alive.
    boost::asio::awaitable<http::Response> status_handler(http::Request& request);
    // DELETE /api/scan-jobs/{job_id}: 204; the walk stops at its next folder entry and nothing is stored.
    boost::asio::awaitable<http::Response> cancel_handler(http::Request& request);

    struct Registry;

private:
    std::shared_ptr<Registry> registry_;
};

}  // namespace glimmerdeck
