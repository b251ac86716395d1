// Range header parsing: the satisfiable, the refused and the ignored.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "media/media.hpp"

namespace glimmerdeck {
namespace {

struct RangeCase {
    std::string header;
    std::uint64_t size;
    std::optional<ByteRange> expected;  // nothing: refused
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << '"' << c.header << "\" of " << c.size; }

class ParseByteRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ParseByteRange, GivesTheFirstRangeOrRefuses) {
    const RangeCase& c = GetParam();
    const auto range = parse_byte_range(c.header, c.size);
    ASSERT_EQ(range.has_value(), c.expected.has_value());
    if (range) {
        EXPECT_EQ(range->first, c.expected->first);
        EXPECT_EQ(range->last, c.expected->last);
    }
}

constexpr std::uint64_t max64 = 18446744073709551615ull;

INSTANTIATE_TEST_SUITE_P(Cases, ParseByteRange, ::testing::Values(
    // open, single byte, clamped end
    RangeCase{"bytes=0-", 1000, ByteRange{0, 999}},
    RangeCase{"bytes=0-0", 1000, ByteRange{0, 0}},
    RangeCase{"bytes=500-99999", 1000, ByteRange{500, 999}},
    RangeCase{"bytes=999-999", 1000, ByteRange{999, 999}},
    RangeCase{"bytes=0-0", 1, ByteRange{0, 0}},
    // suffix form
    RangeCase{"bytes=-200", 1000, ByteRange{800, 999}},
    RangeCase{"bytes=-5000", 1000, ByteRange{0, 999}},
    RangeCase{"bytes=-1000", 1000, ByteRange{0, 999}},
    RangeCase{"bytes=-+7", 1000, ByteRange{993, 999}},
    RangeCase{"bytes=-0", 1000, std::nullopt},
    RangeCase{"bytes=-", 1000, std::nullopt},
    // start past the end, reversed
    RangeCase{"bytes=1000-", 1000, std::nullopt},
    RangeCase{"bytes=1000-2000", 1000, std::nullopt},
    RangeCase{"bytes=5-3", 1000, std::nullopt},
    // several ranges: the first one only, even when a later one is malformed
    RangeCase{"bytes=0-99, 200-299", 1000, ByteRange{0, 99}},
    RangeCase{"bytes=0-99,junk", 1000, ByteRange{0, 99}},
    RangeCase{"bytes=,0-99", 1000, std::nullopt},
    RangeCase{"bytes=5-3,0-1", 1000, std::nullopt},
    // white space at the ends of the value and around the piece
    RangeCase{"  bytes=10-20  ", 1000, ByteRange{10, 20}},
    RangeCase{"\tbytes=10-20\t", 1000, ByteRange{10, 20}},
    RangeCase{"bytes= \t10-20 ,30-40", 1000, ByteRange{10, 20}},
    // the unit is lower case and glued to "="
    RangeCase{"Bytes=10-20", 1000, std::nullopt},
    RangeCase{"bytes =10-20", 1000, std::nullopt},
    RangeCase{"items=10-20", 1000, std::nullopt},
    RangeCase{"bytes", 1000, std::nullopt},
    RangeCase{"bytes=", 1000, std::nullopt},
    RangeCase{"", 1000, std::nullopt},
    RangeCase{"   ", 1000, std::nullopt},
    // numbers: one optional '+', digits only, no inner spaces, 64 bits
    RangeCase{"bytes=+10-+20", 1000, ByteRange{10, 20}},
    RangeCase{"bytes=++10-20", 1000, std::nullopt},
    RangeCase{"bytes=10 - 20", 1000, std::nullopt},
    RangeCase{"bytes=10-2 0", 1000, std::nullopt},
    RangeCase{"bytes=1-2-3", 1000, std::nullopt},
    RangeCase{"bytes=10", 1000, std::nullopt},
    RangeCase{"bytes=+", 1000, std::nullopt},
    RangeCase{"bytes=+-5", 1000, std::nullopt},
    RangeCase{"bytes=0x10-20", 1000, std::nullopt},
    RangeCase{"bytes=-1e3", 1000, std::nullopt},
    RangeCase{"bytes=0-18446744073709551615", 1000, ByteRange{0, 999}},
    RangeCase{"bytes=0-18446744073709551616", 1000, std::nullopt},
    RangeCase{"bytes=18446744073709551616-", 1000, std::nullopt},
    RangeCase{"bytes=-18446744073709551616", 1000, std::nullopt},
    RangeCase{"bytes=-18446744073709551615", 1000, ByteRange{0, 999}},
    RangeCase{"bytes=00000000000000000000000010-20", 1000, ByteRange{10, 20}},
    // the largest possible file
    RangeCase{"bytes=-1", max64, ByteRange{max64 - 1, max64 - 1}},
    RangeCase{"bytes=18446744073709551614-", max64, ByteRange{max64 - 1, max64 - 1}},
    RangeCase{"bytes=18446744073709551615-", max64, std::nullopt}));

}  // namespace
}  // namespace glimmerdeck
