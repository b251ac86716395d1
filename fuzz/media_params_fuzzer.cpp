// Fuzzes decode_media_params: the two percent-encoded path segments of a media request.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <variant>

#include "fuzz_check.hpp"
#include "records/media_params.hpp"
#include "os/path_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string scan_id = input.ConsumeRandomLengthString();
    const std::string item_id = input.ConsumeRemainingBytesAsString();

    const auto decoded = glimmerdeck::decode_media_params(scan_id, item_id);
    if (const auto* params = std::get_if<glimmerdeck::MediaParams>(&decoded)) {
        FUZZ_CHECK(glimmerdeck::is_valid_utf8(params->scan_id));
        // A decoded segment is never longer than the encoded one.
        FUZZ_CHECK(params->scan_id.size() <= scan_id.size());
    } else {
        const auto& refusal = std::get<glimmerdeck::http::Response>(decoded);
        FUZZ_CHECK(refusal.status == glimmerdeck::http::Status::bad_request);
        // The refusal quotes the segments, so it is valid UTF-8 whenever they are.
        const auto* text = std::get_if<std::string>(&refusal.body);
        FUZZ_CHECK(text != nullptr);
        if (glimmerdeck::is_valid_utf8(scan_id) && glimmerdeck::is_valid_utf8(item_id))
            FUZZ_CHECK(glimmerdeck::is_valid_utf8(*text));
    }
    return 0;
}
