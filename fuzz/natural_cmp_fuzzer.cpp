// Fuzzes natural_cmp: every triple of names it sees must be ordered as a strict weak order,
// and, since the order is total, only identical names may compare equal.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <compare>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "records/natural_cmp.hpp"

namespace {

using glimmerdeck::natural_cmp;

bool less(const std::string& a, const std::string& b) { return natural_cmp(a, b) < 0; }
bool incomparable(const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); }

void check_pair(const std::string& a, const std::string& b) {
    const auto forward = natural_cmp(a, b);
    const auto backward = natural_cmp(b, a);
    // Antisymmetry, stated on the three-way answers so that both directions agree exactly.
    FUZZ_CHECK((forward < 0) == (backward > 0));
    FUZZ_CHECK((forward == 0) == (backward == 0));
    FUZZ_CHECK((forward == 0) == (a == b));
}

void check_triple(const std::string& a, const std::string& b, const std::string& c) {
    if (less(a, b) && less(b, c)) FUZZ_CHECK(less(a, c));
    if (incomparable(a, b) && incomparable(b, c)) FUZZ_CHECK(incomparable(a, c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::array<std::string, 3> names;
    names[0] = input.ConsumeRandomLengthString(128);
    names[1] = input.ConsumeRandomLengthString(128);
    names[2] = input.ConsumeRemainingBytesAsString();

    for (const auto& name : names) FUZZ_CHECK(!less(name, name));  // irreflexive
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j) check_pair(names[i], names[j]);
    // Every ordering of the three, so each can be the middle one.
    constexpr std::array<std::array<std::size_t, 3>, 6> orders{
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    for (const auto& order : orders) check_triple(names[order[0]], names[order[1]], names[order[2]]);
    return 0;
}
