// What a scan does with the names a walk met, for a 100,000-file photo library: keep the media
// files, put each folder in natural order and fill the session in that order. Beside it, as a
// floor, the same relative paths copied into a list and sorted by bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "records/scan_session.hpp"
#include "scan/found_files.hpp"

namespace {

using namespace glimmerdeck;

// One leaf folder of the library as the walker meets it: its name and its files, in the
// file system's own order (here: reversed).
struct Leaf {
    std::string name;
    std::vector<std::string> files;
};

// 10 years of 10 albums of 10 days, 100 files a day: 80 pictures and videos, 20 other files.
const std::vector<std::vector<std::vector<Leaf>>>& library() {
    static const auto years = [] {
        const char* media[] = {"IMG_%04d.JPG", "DSC%05d.jpg", "img (%d).jpg", "2023-01-%02d 12.30.45.jpg",
                               "PXL_20230105_1230%04d.jpg", "VID_2023%04d.mp4", "Holiday Photo %d.png",
                               "scan%03d.webp"};
        const char* other[] = {"notes%d.txt", "IMG_%04d.xmp", "clip%d.mov", "Thumbs%d.db"};
        std::vector<std::vector<std::vector<Leaf>>> all(10, std::vector<std::vector<Leaf>>(10));
        char text[64];
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
                for (int c = 0; c < 10; ++c) {
                    Leaf leaf{"day" + std::to_string(c), {}};
                    for (int i = 99; i >= 0; --i) {
                        const int n = a * 10000 + b * 1000 + c * 100 + i;
                        std::snprintf(text, sizeof text, i % 5 == 4 ? other[n % 4] : media[n % 8], n);
                        leaf.files.emplace_back(text);
                    }
                    all[a][b].push_back(std::move(leaf));
                }
        return all;
    }();
    return years;
}

std::string year_name(std::size_t a) { return "year " + std::to_string(2010 + a); }
std::string album_name(std::size_t b) { return "album " + std::to_string(b); }

// The walk's side of a scan, two walkers taking the years in turn, then the session.
ScanData session_from_names() {
    FoundTree found;
    found.root.folder_opened({});
    found.root.folder_done();
    found.root.sort_part({});
    found.root.sort_subfolders({});
    found.walkers.resize(2);
    const auto& years = library();
    for (std::size_t a = 0; a < years.size(); ++a) {
        FoundFiles& walker = found.walkers[a % 2];
        walker.start_part(a);
        walker.folder_opened(year_name(a));
        for (std::size_t b = 0; b < years[a].size(); ++b) {
            walker.folder_opened(album_name(b));
            for (const Leaf& leaf : years[a][b]) {
                walker.folder_opened(leaf.name);
                for (const std::string& file : leaf.files) walker.file({}, file);
                walker.folder_done();
            }
            walker.folder_done();
        }
        walker.folder_done();
        walker.sort_part({});
    }
    for (FoundFiles& walker : found.walkers) walker.sort_subfolders({});

    ScanData session("id", "/home/ann/Pictures");
    session.reserve(found.file_count(), found.text_bytes());
    found.emit_in_order([&](const FoundPath& path) {
        session.add({path.folder_text, path.name_text}, std::nullopt, path.extension);
    });
    return session;
}

// The floor: every relative path (media or not) copied into a list and sorted by bytes.
std::vector<std::string> paths_sorted_by_bytes() {
    std::vector<std::string> paths;
    paths.reserve(100000);
    const auto& years = library();
    for (std::size_t a = 0; a < years.size(); ++a)
        for (std::size_t b = 0; b < years[a].size(); ++b)
            for (const Leaf& leaf : years[a][b]) {
                const std::string folder = year_name(a) + "/" + album_name(b) + "/" + leaf.name + "/";
                for (const std::string& file : leaf.files) paths.push_back(folder + file);
            }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void BM_FoundNamesToSession(benchmark::State& state) {
    library();
    for (auto _ : state) benchmark::DoNotOptimize(session_from_names());
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_PathsSortedByBytes(benchmark::State& state) {
    library();
    for (auto _ : state) benchmark::DoNotOptimize(paths_sorted_by_bytes());
    state.SetItemsProcessed(state.iterations() * 100000);
}

// Both in the same iterations, so that the ratio compares like with like.
void BM_SessionOverByteSort(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    library();
    clock::duration session{}, bytes{};
    for (auto _ : state) {
        const auto start = clock::now();
        benchmark::DoNotOptimize(session_from_names());
        const auto middle = clock::now();
        benchmark::DoNotOptimize(paths_sorted_by_bytes());
        const auto end = clock::now();
        session += middle - start;
        bytes += end - middle;
    }
    const auto per_run_ms = [&](clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["session_ms"] = per_run_ms(session);
    state.counters["bytes_ms"] = per_run_ms(bytes);
    state.counters["ratio"] = per_run_ms(session) / per_run_ms(bytes);
}

BENCHMARK(BM_FoundNamesToSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathsSortedByBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionOverByteSort)->Unit(benchmark::kMillisecond);

}  // namespace
