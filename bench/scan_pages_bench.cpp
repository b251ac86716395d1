// Reading a 1,000,000-item session: the summary with its first page (target <= 10 ms) and a page
// of 500 items (target <= 2 ms), beside copying the same page's bytes as a floor; and the whole
// list as POST /api/scan answers it, beside copying an answer of the same size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "records/scan_json.hpp"
#include "records/scan_session.hpp"

namespace {

using glimmerdeck::ScanData;

constexpr std::size_t session_items = 1'000'000;

// A photo library's shape: 1,000 albums of 1,000 pictures and videos.
const ScanData& large_session() {
    static const ScanData session = [] {
        ScanData scan("0f8b3c1e-1111-4222-8333-444455556666", "/home/ann/Pictures");
        scan.reserve(session_items, session_items * 40);
        char text[96];
        for (std::size_t i = 0; i < session_items; ++i) {
            const int length = std::snprintf(text, sizeof text, "year %zu/album %zu/IMG_%06zu.%s", 2010 + i / 100'000,
                                             i / 1000 % 100, i, i % 10 == 9 ? "mp4" : "jpg");
            const std::string_view path(text, static_cast<std::size_t>(length));
            scan.add(path, path, 14, i % 10 == 9 ? 7 : 0);
        }
        return scan;
    }();
    return session;
}

void summary_of_a_million(benchmark::State& state) {
    const ScanData& scan = large_session();
    for (auto _ : state) benchmark::DoNotOptimize(glimmerdeck::scan_summary_json(scan, glimmerdeck::default_page_size));
}
BENCHMARK(summary_of_a_million)->Unit(benchmark::kMicrosecond);

void page_of_500(benchmark::State& state) {
    const ScanData& scan = large_session();
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> offset(0, session_items - 500);
    for (auto _ : state) benchmark::DoNotOptimize(glimmerdeck::item_page_json(scan, offset(random), 500));
}
BENCHMARK(page_of_500)->Unit(benchmark::kMicrosecond);

// The floor: copying the bytes of a 500-item answer that is already written.
void copy_of_a_written_page(benchmark::State& state) {
    const std::string page = glimmerdeck::item_page_json(large_session(), 1000, 500);
    for (auto _ : state) benchmark::DoNotOptimize(std::string(page));
}
BENCHMARK(copy_of_a_written_page)->Unit(benchmark::kMicrosecond);

// The whole answer: every item sized, then written straight into place.
void whole_answer_of_a_million(benchmark::State& state) {
    const ScanData& scan = large_session();
    for (auto _ : state) benchmark::DoNotOptimize(glimmerdeck::scan_answer_json(scan, true));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(session_items));
}
BENCHMARK(whole_answer_of_a_million)->Unit(benchmark::kMillisecond);

// The floor: copying the bytes of a whole answer that is already written.
void copy_of_a_written_answer(benchmark::State& state) {
    const std::string answer = glimmerdeck::scan_answer_json(large_session(), true);
    for (auto _ : state) benchmark::DoNotOptimize(std::string(answer));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(session_items));
}
BENCHMARK(copy_of_a_written_answer)->Unit(benchmark::kMillisecond);

}  // namespace
