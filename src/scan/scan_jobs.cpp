// Scan jobs: the walk on the blocking pool, its live count, cancelling, leases and forgetting.

#include "scan/scan_jobs.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "records/api_response.hpp"
#include "records/json_writer.hpp"
#include "scan/scan_request.hpp"
#include "os/blocking.hpp"
#include "records/give_back_memory.hpp"
#include "records/scan_json.hpp"
#include "scan/page_query.hpp"
#include "scan/random_id.hpp"
#include "scan/scanner.hpp"

namespace glimmerdeck {

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using http::Response;
using http::Status;

// A job begins running and leaves that state only through Job::end. The sweep reads the state to
// choose between stopping a job and forgetting it.
enum class JobState { running, done, failed, cancelled };

std::string_view state_text(JobState state) {
    switch (state) {
        case JobState::running: return "running";
        case JobState::done: return "done";
        case JobState::failed: return "failed";
        case JobState::cancelled: return "cancelled";
    }
    // Reached only for a value outside the four enumerators.
    return "running";
}

// Steady-clock ticks since its epoch, so a time point fits in an atomic integer. The sweep turns
// them back through Clock::duration.
std::int64_t ticks(Clock::time_point at) { return at.time_since_epoch().count(); }

// A job is shared through shared_ptr by the registry, its walk and the handlers. The walk reads
// stop and raises found through ScanControl, and polls store last_polled, all without the mutex.
struct Job {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> found{0};
    std::atomic<std::int64_t> last_polled{ticks(Clock::now())};

    std::mutex mutex;  // guards what follows
    JobState state = JobState::running;
    std::string error;    // when failed
    std::string summary;  // when done: the new session's summary
    Clock::time_point ended;

    // The text goes into summary for done and into error for every other state, so a cancelled job
    // keeps an empty error. `ended` starts the sweep's kept_after_end clock.
    void end(JobState final_state, std::string text = {}) {
        const std::lock_guard lock(mutex);
        state = final_state;
        (final_state == JobState::done ? summary : error) = std::move(text);
        ended = Clock::now();
    }
};

// What the walk hands back to the job: the new session and its summary, or why there is none.
struct Finished {
    std::shared_ptr<const ScanData> session;
    std::string summary;
};
using WalkOutcome = std::variant<Finished, ScanError, ScanCancelled>;

// The job's mutex keeps state, error and summary consistent with each other. For a done job the
// object is left open, the summary is appended raw as the value of "scan", and the brace is closed
// by hand, giving {"state":"done","found":12,"scan":<summary>}.
std::string status_json(Job& job) {
    const std::lock_guard lock(job.mutex);
    std::string out;
    out.reserve(64 + job.summary.size() + job.error.size());
    JsonWriter writer(out);
    writer.begin_object().key("state").string(state_text(job.state)).key("found").unsigned_integer(
        job.found.load(std::memory_order_relaxed));
    if (job.state == JobState::failed) writer.key("error").string(job.error);
    if (job.state != JobState::done) {
        writer.end_object();
        return out;
    }
    writer.key("scan");
    out.append(job.summary).push_back('}');  // the summary is JSON already
    return out;
}

Response job_not_found() { return api_error_response(Status::not_found, "Scan job not found"); }

}  // namespace

// Held through shared_ptr so the detached sweep and run coroutines keep it alive through
// shared_from_this. While sweeping is true a sweep coroutine exists, so at most one runs.
struct ScanJobs::Registry : std::enable_shared_from_this<Registry> {
    Registry(SessionStore& store, ScanJobSettings job_settings) : sessions(store), settings(job_settings) {}

    SessionStore& sessions;
    const ScanJobSettings settings;
    std::mutex mutex;  // guards what follows
    std::unordered_map<std::string, std::shared_ptr<Job>> jobs;
    bool sweeping = false;

    std::shared_ptr<Job> find(const std::string& job_id) {
        const std::lock_guard lock(mutex);
        const auto found = jobs.find(job_id);
        // The copy keeps the job alive for the caller even if the sweep erases it from the map
        // meanwhile.
        return found == jobs.end() ? nullptr : found->second;
    }

    // Stops running jobs whose lease ran out and forgets jobs that ended long enough ago; ends
    // when no job is left, and is started again with the next job.
    asio::awaitable<void> sweep() {
        const auto keep_alive = shared_from_this();
        asio::steady_timer timer(co_await asio::this_coro::executor);
        for (;;) {
            timer.expires_after(settings.sweep_interval);
            co_await timer.async_wait(asio::use_awaitable);
            // The locks are taken registry first, then job. Job::end and status_json take only the
            // job's own lock.
            const std::lock_guard lock(mutex);
            const auto now = Clock::now();
            std::erase_if(jobs, [&](auto& entry) {
                Job& job = *entry.second;
                const std::lock_guard job_lock(job.mutex);
                // An ended job is erased once kept_after_end has passed since it ended. A running
                // job is never erased here; when no poll has come within the lease it is only told
                // to stop, and it is forgotten in a later pass after its walk ends.
                if (job.state != JobState::running) return now - job.ended >= settings.kept_after_end;
                if (now - Clock::time_point(Clock::duration(job.last_polled.load())) >= settings.lease)
                    job.stop.store(true);
                return false;
            });
            // sweeping is cleared under the same lock start_handler uses, so a job added after
            // this point finds it false and spawns a new sweep.
            if (jobs.empty()) {
                sweeping = false;
                co_return;
            }
        }
    }

    // Runs one job to its end.
    asio::awaitable<void> run(std::shared_ptr<Job> job, ScanRequest request, FolderRoots roots) {
        const auto keep_alive = shared_from_this();
        // The control points into *job; the walk captures job, so those pointers stay valid while
        // it runs on the blocking pool.
        const ScanControl control{&job->stop, &job->found, settings.entry_delay};
        auto walk = [job, request = std::move(request), control]() -> WalkOutcome {
            ScanOutcome outcome = scan_directory(request.path, request.recursive, random_id(), control);
            if (auto* failure = std::get_if<ScanError>(&outcome)) return std::move(*failure);
            if (std::holds_alternative<ScanCancelled>(outcome)) return ScanCancelled{};
            auto session = std::make_shared<const ScanData>(std::move(std::get<ScanResult>(outcome).data));
            std::string summary = scan_summary_json(*session, default_page_size);
            return Finished{std::move(session), std::move(summary)};
        };
        WalkOutcome outcome;
        try {
            outcome = co_await run_blocking(std::move(walk));
        } catch (const std::exception& failure) {
            outcome = ScanError{failure.what()};
        }
        if (auto* failure = std::get_if<ScanError>(&outcome)) {
            job->end(JobState::failed, "Failed to scan directory: " + failure->message);
            co_return;
        }
        auto* finished = std::get_if<Finished>(&outcome);
        // A stop that arrives after the walk finished still cancels; the finished session is
        // discarded, not stored.
        if (finished == nullptr || job->stop.load()) {
            job->end(JobState::cancelled);
            give_back_memory();  // a stopped walk leaves its partial lists behind
            co_return;
        }
        // A link swapped in between the check and the walk's own look at the path is caught here.
        if (!roots.admits(finished->session->root_path)) {
            job->end(JobState::failed, std::string(outside_roots_text));
            co_return;
        }
        // The live count is replaced by the stored session's size.
        job->found.store(finished->session->size());
        auto dropped = co_await sessions.insert(std::move(finished->session));
        // The job turns done only after insert completes, so a client that sees done can already
        // find the session in the store.
        job->end(JobState::done, std::move(finished->summary));
        give_back_memory(std::move(dropped));
    }
};

ScanJobs::ScanJobs(SessionStore& sessions, ScanJobSettings settings)
    : registry_(std::make_shared<Registry>(sessions, settings)) {}

ScanJobs::~ScanJobs() = default;

asio::awaitable<Response> ScanJobs::start_handler(const FolderRoots& roots, http::Request& request) {
    auto decoded = co_await decode_scan_request(request);
    if (auto* refusal = std::get_if<Response>(&decoded)) co_return std::move(*refusal);
    const std::string& path = std::get<ScanRequest>(decoded).path;
    // The path is checked before any job exists, so a refusal leaves nothing registered.
    if (roots.confined() && co_await run_blocking([&] { return leads_outside_roots(roots, path); }))
        co_return api_error_response(Status::forbidden, std::string(outside_roots_text));

    auto job = std::make_shared<Job>();
    std::string job_id = random_id();
    bool start_sweep = false;
    {
        const std::lock_guard lock(registry_->mutex);
        registry_->jobs.emplace(job_id, job);
        // Only the caller that flips sweeping from false to true spawns the sweep.
        start_sweep = !std::exchange(registry_->sweeping, true);
    }
    const auto executor = co_await asio::this_coro::executor;
    if (start_sweep) asio::co_spawn(executor, registry_->sweep(), asio::detached);
    // `path` refers into `decoded`, which is moved from here, so it must not be used after this
    // line.
    asio::co_spawn(executor, registry_->run(job, std::get<ScanRequest>(std::move(decoded)), roots), asio::detached);

    std::string body;
    JsonWriter(body).begin_object().key("job_id").string(job_id).end_object();
    co_return http::json_response(Status::accepted, std::move(body));
}

asio::awaitable<Response> ScanJobs::status_handler(http::Request& request) {
    auto job_id = decode_scan_id(request.params.at(0));
    if (auto* refusal = std::get_if<Response>(&job_id)) co_return std::move(*refusal);
    const auto job = registry_->find(std::get<std::string>(job_id));
    if (!job) co_return job_not_found();
    // Each poll renews the lease; last_polled starts at the job's creation.
    job->last_polled.store(ticks(Clock::now()));
    co_return http::json_response(Status::ok, status_json(*job));
}

asio::awaitable<Response> ScanJobs::cancel_handler(http::Request& request) {
    auto job_id = decode_scan_id(request.params.at(0));
    if (auto* refusal = std::get_if<Response>(&job_id)) co_return std::move(*refusal);
    const auto job = registry_->find(std::get<std::string>(job_id));
    if (!job) co_return job_not_found();
    // Only the flag is set and 204 comes back at once. The state changes when the walk notices it,
    // and a job that has already ended keeps its state.
    job->stop.store(true);
    co_return http::empty_response(Status::no_content);
}

}  // namespace glimmerdeck
