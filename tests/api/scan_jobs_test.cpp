// Scan jobs through the real binary: progress, the finished session, cancelling, the lease
// and failures. A hidden test option slows every folder entry of a job's walk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_tree.hpp"

using namespace test_support;
using namespace std::chrono_literals;
using ::testing::StartsWith;

namespace {

namespace json = boost::json;
using Clock = std::chrono::steady_clock;

constexpr int folders = 10, files_per_folder = 20;  // 200 media files, 10 folders

// The path goes through json_quote, so it is written as a JSON string literal. Example:
// "/tmp/t/album 1" gives {"path":"/tmp/t/album 1","recursive":true}.
std::string scan_body(const std::string& path) { return R"({"path":)" + json_quote(path) + R"(,"recursive":true})"; }

// Starts an asynchronous job and returns its id. The status checks are non-fatal, so the test goes
// on after a wrong status, but a body without "job_id" throws from parse or at().
std::string start_job(std::uint16_t port, const std::string& body) {
    const HttpResponse response =
        send_request(port, "POST", "/api/scan-jobs", {{"Content-Type", "application/json"}}, body);
    // 202 means the job was accepted and goes on running after this answer.
    EXPECT_EQ(response.status, 202u) << response.body;
    EXPECT_EQ(response.header("content-type"), "application/json");
    const std::string id(json::parse(response.body).as_object().at("job_id").as_string());
    // The id must have the version-4 UUID text form: lowercase hex, '4' as the version digit and
    // one of 8, 9, a or b as the variant digit.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    return id;
}

// A single status read. The whole object is returned so callers can look at state, found, scan or
// error as each case needs.
json::object job_status(std::uint16_t port, const std::string& id) {
    const HttpResponse response = send_request(port, "GET", "/api/scan-jobs/" + id);
    EXPECT_EQ(response.status, 200u) << response.body;
    return json::parse(response.body).as_object();
}

// Polls every 10 ms until `done` holds for the status, or fails after `limit`.
json::object poll_until(std::uint16_t port, const std::string& id, const std::function<bool(const json::object&)>& done,
                        std::chrono::milliseconds limit = 20s) {
    // The deadline is taken once. After it passes, the last status is returned as it stands, so
    // callers assert on its state instead of waiting forever.
    const auto give_up = Clock::now() + limit;
    for (;;) {
        json::object status = job_status(port, id);
        // `done` is tested before the deadline, so a status that meets the condition on the very
        // last poll still counts as success.
        if (done(status) || Clock::now() > give_up) return status;
        std::this_thread::sleep_for(10ms);
    }
}

// Any state other than "running" ends a job: done, cancelled and failed all count.
bool ended(const json::object& status) { return status.at("state").as_string() != "running"; }
std::int64_t found(const json::object& status) { return status.at("found").as_int64(); }

// Both servers and the tree are shared by the whole suite. `fast` walks at full speed; `slow`
// pauses on each entry, so a job can be seen while it is still running.
class ScanJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = std::make_unique<TempTree>();
        for (int f = 0; f < folders; ++f)
            for (int i = 0; i < files_per_folder; ++i)
                tree->file(std::string("album ").append(std::to_string(f)).append("/IMG_").append(std::to_string(i)).append(".jpg"));
        // The one non-media file. It is left out of found and total, and the failure case uses it
        // as a path that is not a directory.
        tree->file("album 0/notes.txt");
        fast = ServerProcess::start();
        LaunchOptions options;
        options.args = {"--test-scan-delay-us", "3000"};  // about 0.7 s for the whole tree
        slow = ServerProcess::start(options);
    }
    // The servers are stopped before the tree is deleted, and the tree goes last.
    static void TearDownTestSuite() {
        fast.reset();
        slow.reset();
        tree.reset();
    }
    static std::string root() { return tree->root().string(); }

    static inline std::unique_ptr<TempTree> tree;
    static inline std::unique_ptr<ServerProcess> fast, slow;
};

TEST_F(ScanJobs, FinishedJobGivesTheStoredSessionsSummary) {
    const std::string id = start_job(fast->port(), scan_body(root()));
    const json::object status = poll_until(fast->port(), id, ended);
    ASSERT_EQ(status.at("state").as_string(), "done") << json::serialize(status);
    EXPECT_EQ(found(status), folders * files_per_folder);
    const json::object& summary = status.at("scan").as_object();
    EXPECT_EQ(summary.at("total").as_int64(), folders * files_per_folder);
    // With 200 items, the summary's first page already holds the whole list.
    EXPECT_EQ(summary.at("items").as_array().size(), 200u);
    EXPECT_EQ(summary.at("root_path").as_string(), root());

    const std::string scan_id(summary.at("scan_id").as_string());
    // The stored session's summary must match the one embedded in the job status byte for byte.
    EXPECT_EQ(send_request(fast->port(), "GET", "/api/scans/" + scan_id).body, json::serialize(summary));
    EXPECT_EQ(send_request(fast->port(), "GET", "/api/media/" + scan_id + "/0").status, 200u);
    // This fixes the key order of the status text: state, found, then scan, which starts with
    // scan_id. substr(1) skips the opening brace.
    const std::string keys = R"("state":"done","found":200,"scan":{"scan_id")";
    EXPECT_EQ(send_request(fast->port(), "GET", "/api/scan-jobs/" + id).body.substr(1, keys.size()), keys);
}

TEST_F(ScanJobs, ProgressRisesWhileTheWalkRuns) {
    const std::string id = start_job(slow->port(), scan_body(root()));
    // found > 0 while the state is still "running" shows that progress is reported during the
    // walk, not only at its end.
    const json::object first = poll_until(slow->port(), id, [](const json::object& s) { return found(s) > 0; });
    ASSERT_EQ(first.at("state").as_string(), "running");
    const json::object later =
        poll_until(slow->port(), id, [&](const json::object& s) { return found(s) > found(first); });
    EXPECT_GT(found(later), found(first));
    const json::object last = poll_until(slow->port(), id, ended);
    EXPECT_EQ(last.at("state").as_string(), "done");
    EXPECT_EQ(found(last), folders * files_per_folder);
}

TEST_F(ScanJobs, CancelStopsTheWalkAtOnceAndStoresNothing) {
    // Eight stored sessions: storing one more would drop the oldest.
    std::vector<std::string> kept;
    // These are synchronous scans of one folder. If the cancelled job stored a session, the oldest
    // of these eight would be dropped, and the final loop would get a 404.
    for (int i = 0; i < 8; ++i)
        kept.emplace_back(json::parse(post_scan(slow->port(), scan_body(root() + "/album 1")).body).at("scan_id").as_string());

    const std::string id = start_job(slow->port(), scan_body(root()));
    const json::object running = poll_until(slow->port(), id, [](const json::object& s) { return found(s) > 0; });
    ASSERT_EQ(running.at("state").as_string(), "running");
    // The clock starts just before the DELETE, so `took` covers the request and the walk's stop
    // together.
    const auto asked = Clock::now();
    const HttpResponse cancel = send_request(slow->port(), "DELETE", "/api/scan-jobs/" + id);
    EXPECT_EQ(cancel.status, 204u);
    EXPECT_EQ(cancel.body, "");
    const json::object stopped = poll_until(slow->port(), id, ended);
    const auto took = Clock::now() - asked;
    EXPECT_EQ(stopped.at("state").as_string(), "cancelled");
    EXPECT_LT(found(stopped), folders * files_per_folder);
    // A cancelled status carries neither "scan" nor "error".
    EXPECT_EQ(stopped.size(), 2u);  // state and found only
    EXPECT_LT(took, 1s) << "a walk pauses 3 ms per entry, so it should stop within a few of them";

    // limit=0 reads only the summary. A 200 for every kept id shows that none was evicted.
    for (const std::string& scan_id : kept)
        EXPECT_EQ(send_request(slow->port(), "GET", "/api/scans/" + scan_id + "?limit=0").status, 200u) << scan_id;
}

// This test uses its own server, because the delay and the lease come from launch flags. At 20 ms
// per entry, about 200 entries take over 4 s, so the job cannot end as done before the 2.5 s
// check.
TEST_F(ScanJobs, JobNobodyPollsIsCancelledAfterItsLease) {
    LaunchOptions options;
    // The walk alone would take over 4 s; the lease is shortened to 2 s.
    options.args = {"--test-scan-delay-us", "20000", "--test-scan-lease-ms", "2000"};
    auto slower = ServerProcess::start(options);
    const std::string id = start_job(slower->port(), scan_body(root()));
    // Nothing polls during the wait, so the lease runs out before the one status read that
    // follows.
    std::this_thread::sleep_for(2500ms);
    const json::object status = job_status(slower->port(), id);
    EXPECT_EQ(status.at("state").as_string(), "cancelled") << json::serialize(status);
    EXPECT_LT(found(status), folders * files_per_folder);
}

TEST_F(ScanJobs, FailuresCarryTheScanError) {
    const std::pair<std::string, std::string> cases[] = {
        {root() + "/missing", "Failed to scan directory: No such file or directory (os error 2)"},
        {root() + "/album 0/notes.txt", "Failed to scan directory: Path is not a directory"},
    };
    for (const auto& [path, error] : cases) {
        const std::string id = start_job(fast->port(), scan_body(path));
        const json::object status = poll_until(fast->port(), id, ended);
        // The whole serialized status is compared, which fixes the key order, found at 0 and the
        // absence of a "scan" field.
        EXPECT_EQ(json::serialize(status), R"({"state":"failed","found":0,"error":)" + json_quote(error) + "}");
    }
}

TEST_F(ScanJobs, UnknownJobsAndUndecodableRequests) {
    for (const char* method : {"GET", "DELETE"}) {
        // A well-formed UUID that was never issued, so the 404 comes from the lookup and not from
        // parsing the id.
        const HttpResponse response = send_request(fast->port(), method, "/api/scan-jobs/0f8b3c1e-1111-4222-8333-444455556666");
        EXPECT_EQ(response.status, 404u) << method;
        EXPECT_EQ(response.body, R"({"error":"Scan job not found"})");
    }
    // The same valid body without a Content-Type header is refused with 415.
    const HttpResponse untyped = send_request(fast->port(), "POST", "/api/scan-jobs", {}, scan_body(root()));
    EXPECT_EQ(untyped.status, 415u);
    const HttpResponse shapeless =
        send_request(fast->port(), "POST", "/api/scan-jobs", {{"Content-Type", "application/json"}}, R"({"recursive":true})");
    EXPECT_EQ(shapeless.status, 422u);
    // The 422 text names the field the body lacks.
    EXPECT_THAT(shapeless.body, StartsWith("Failed to deserialize the JSON body into the target type: missing field `path`"));
}

}  // namespace
