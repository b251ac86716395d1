// Fuzzes read_jpeg_head: any bytes as the head of a JPEG file.

#include <cstdint>

#include "fuzz_check.hpp"
#include "pictures/jpeg_head.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto head = glimmerdeck::pictures::read_jpeg_head(bytes);
    FUZZ_CHECK(head.orientation >= 1 && head.orientation <= 8);
    if (!head.thumbnail.empty()) {
        FUZZ_CHECK(head.thumbnail.data() >= data);
        FUZZ_CHECK(head.thumbnail.data() + head.thumbnail.size() <= data + size);
    }
    return 0;
}
