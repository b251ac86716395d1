// Sorting a large folder's worth of names in natural order, beside a plain byte-order sort of
// the same names.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/natural_cmp.hpp"

namespace {

using glimmerdeck::natural_cmp;

// File names as cameras, phones and people make them, in random order.
std::vector<std::string> camera_names(std::size_t count) {
    // A fixed seed gives every run the same 100,000 names, so natural and byte sorts are timed on
    // identical input.
    std::mt19937 random(42);
    // pick chooses one of eight name shapes, cases 0 to 6 plus default; n reaches 99999 and each
    // shape cuts it down with a modulus.
    std::uniform_int_distribution<int> pick(0, 7), n(0, 99999), month(1, 12), day(1, 28), hour(0, 23),
        minute(0, 59);
    char text[96];
    std::vector<std::string> names;
    names.reserve(count);
    // Names may repeat, for example two draws of IMG_0042.JPG, so the sorts also meet equal keys.
    while (names.size() < count) {
        // Years run 2015 to 2024 from n mod 10, and seconds reuse the minute distribution, 0 to
        // 59.
        const int y = 2015 + n(random) % 10, mo = month(random), d = day(random), h = hour(random),
                  mi = minute(random), s = minute(random);
        switch (pick(random)) {
            case 0: std::snprintf(text, sizeof text, "IMG_%04d.JPG", n(random) % 10000); break;
            case 1: std::snprintf(text, sizeof text, "DSC%05d.jpg", n(random)); break;
            case 2: std::snprintf(text, sizeof text, "img (%d).jpg", n(random) % 5000); break;
            case 3: std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d.%02d.%02d.jpg", y, mo, d, h, mi, s); break;
            case 4:
                std::snprintf(text, sizeof text, "PXL_%04d%02d%02d_%02d%02d%02d%03d.jpg", y, mo, d, h, mi, s,
                              n(random) % 1000);
                break;
            case 5: std::snprintf(text, sizeof text, "VID_%04d%02d%02d_%02d%02d%02d.mp4", y, mo, d, h, mi, s); break;
            case 6: std::snprintf(text, sizeof text, "%s Photo %d.png", n(random) % 2 ? "Holiday" : "holiday", n(random) % 3000); break;
            default:
                std::snprintf(text, sizeof text, "Screenshot %04d-%02d-%02d at %02d.%02d.%02d.png", y, mo, d, h, mi, s);
                break;
        }
        names.emplace_back(text);
    }
    return names;
}

const std::vector<std::string>& names() {
    // Built once, on the first call; each benchmark calls views() before its timed loop, so
    // generating names is never timed.
    static const std::vector<std::string> all = camera_names(100000);
    return all;
}

// The views point into the static vector, so they stay valid for the whole run, and sorting moves
// only the small views, not the name bytes.
std::vector<std::string_view> views() { return {names().begin(), names().end()}; }

// natural_cmp answers three-way; only a result below zero counts as less, which gives std::sort
// the strict order it needs.
bool natural_less(std::string_view a, std::string_view b) { return natural_cmp(a, b) < 0; }
// string_view's operator< compares character by character, which is the plain byte order used as
// the floor.
bool byte_less(std::string_view a, std::string_view b) { return a < b; }

// The comparator is a compile-time template argument, so each sort gets its own instantiation with
// a fixed comparison.
template <bool (*Less)(std::string_view, std::string_view)>
void sort_names(benchmark::State& state) {
    const auto unsorted = views();
    for (auto _ : state) {
        // A fresh copy each pass, so every sort starts from the same random order; this copy falls
        // inside the timed loop.
        auto copy = unsorted;
        std::sort(copy.begin(), copy.end(), Less);
        benchmark::DoNotOptimize(copy.data());
    }
    // Items are iterations times 100,000, so the reported rate is names sorted per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(unsorted.size()));
}

void BM_SortNamesNatural(benchmark::State& state) { sort_names<natural_less>(state); }
void BM_SortNamesBytes(benchmark::State& state) { sort_names<byte_less>(state); }

// Both sorts in the same iterations, so the ratio compares like with like.
void BM_NaturalOverByteSort(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const auto unsorted = views();
    clock::duration natural{}, bytes{};
    for (auto _ : state) {
        // Both copies are made before the first timestamp, so copying counts toward neither
        // measured span.
        auto first = unsorted, second = unsorted;
        const auto start = clock::now();
        std::sort(first.begin(), first.end(), natural_less);
        const auto middle = clock::now();
        std::sort(second.begin(), second.end(), byte_less);
        const auto end = clock::now();
        // Totals add up across passes; per_run_ms then divides by the pass count, e.g. 1,500 ms
        // over 50 passes is 30 ms.
        natural += middle - start;
        bytes += end - middle;
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
    }
    const auto per_run_ms = [&](clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["natural_ms"] = per_run_ms(natural);
    state.counters["bytes_ms"] = per_run_ms(bytes);
    // Above 1 means the natural sort is slower: 30 ms natural over 10 ms bytes gives 3.
    state.counters["ratio"] = per_run_ms(natural) / per_run_ms(bytes);
}

BENCHMARK(BM_SortNamesNatural)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNamesBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaturalOverByteSort)->Unit(benchmark::kMillisecond);

}  // namespace
