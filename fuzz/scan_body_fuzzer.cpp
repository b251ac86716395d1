// Fuzzes the scan request decoder: the Content-Type check and the JSON body of POST /api/scan.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <variant>

#include "fuzz_check.hpp"
#include "http/decode.hpp"
#include "scan/scan_request.hpp"
#include "records/json_writer.hpp"
#include "os/path_text.hpp"

namespace {

using glimmerdeck::ScanRequest;
using glimmerdeck::http::Response;
using glimmerdeck::http::Status;

// The header parser never lets line breaks or NUL into a field value.
std::string header_safe(std::string text) {
    // erase_if keeps the remaining bytes in order, so the Content-Type check sees only values a
    // real request could bring.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

void check_content_type(const std::string& value) {
    glimmerdeck::http::RequestHeader header;
    header.set(glimmerdeck::http::beast_http::field::content_type, value);
    // Any refusal must be 415; a value that is accepted passes without further check.
    if (const auto refusal = glimmerdeck::http::reject_non_json_content_type(header))
        FUZZ_CHECK(refusal->status == Status::unsupported_media_type);
}

// What the decoder accepted, written back out, decodes to the same request.
void check_round_trip(const ScanRequest& request) {
    // The path goes back out through append_json_string, so quotes, backslashes and control
    // characters in it must survive escaping and decoding again.
    std::string body = "{\"path\":";
    glimmerdeck::append_json_string(body, request.path);
    body += request.recursive ? ",\"recursive\":true}" : ",\"recursive\":false}";
    const auto again = glimmerdeck::parse_scan_request(body);
    const auto* decoded = std::get_if<ScanRequest>(&again);
    // A request the decoder accepted once must be accepted again, field for field.
    FUZZ_CHECK(decoded != nullptr);
    FUZZ_CHECK(decoded->path == request.path && decoded->recursive == request.recursive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Up to 256 bytes feed the header check first; every remaining byte becomes the body.
    check_content_type(header_safe(input.ConsumeRandomLengthString(256)));
    const std::string body = input.ConsumeRemainingBytesAsString();

    const auto decoded = glimmerdeck::parse_scan_request(body);
    if (const auto* request = std::get_if<ScanRequest>(&decoded)) {
        FUZZ_CHECK(glimmerdeck::is_valid_utf8(request->path));
        check_round_trip(*request);
    } else {
        const auto& refusal = std::get<Response>(decoded);
        // A refusal is either 400 or 422, and its text must be valid UTF-8 even when the body was
        // not.
        FUZZ_CHECK(refusal.status == Status::bad_request || refusal.status == Status::unprocessable_entity);
        const auto* text = std::get_if<std::string>(&refusal.body);
        FUZZ_CHECK(text != nullptr && glimmerdeck::is_valid_utf8(*text));
    }
    return 0;
}
