// Fuzzes make_rendition: any file content against a box, stage or tile.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "fuzz_check.hpp"
#include "pictures/box_fit.hpp"
#include "pictures/rendition.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerdeck::pictures;
    FuzzedDataProvider input(data, size);
    // Small boxes keep each run quick; tiles and stages both come up.
    const Size box{input.ConsumeIntegralInRange<std::uint32_t>(1, 700), input.ConsumeIntegralInRange<std::uint32_t>(1, 700)};
    const std::vector<std::uint8_t> file = input.ConsumeRemainingBytes<std::uint8_t>();

    const Rendition out = make_rendition(file, RenditionAsk{box});
    if (out.source == RenditionSource::original) {
        FUZZ_CHECK(out.jpeg.empty());
    } else {
        FUZZ_CHECK(!out.jpeg.empty());
        FUZZ_CHECK(out.jpeg.size() < file.size() || out.source == RenditionSource::exif_thumbnail);
        FUZZ_CHECK(fits_inside(out.size, box));
        FUZZ_CHECK(out.size.width >= 1 && out.size.height >= 1);
    }
    return 0;
}
