// Fuzzes parse_byte_range: any Range header value against any file size.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "media/media.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Mostly small sizes, where ranges meet the end of the file, and now and then any size.
    const std::uint64_t file_size = input.ConsumeBool() ? input.ConsumeIntegral<std::uint64_t>()
                                                        : input.ConsumeIntegralInRange<std::uint64_t>(0, 4096);
    const std::string header = input.ConsumeRemainingBytesAsString();

    const auto range = glimmerdeck::parse_byte_range(header, file_size);
    if (file_size == 0) FUZZ_CHECK(!range);
    if (range) {
        FUZZ_CHECK(range->first <= range->last);
        FUZZ_CHECK(range->last < file_size);
    }
    return 0;
}
