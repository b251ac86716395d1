// Fuzzes the host guard's decision, HostPolicy::allows, with fuzzed extra names and Host values.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "http/layers.hpp"

namespace {

std::string ascii_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A host without a port, to which a port can be added.
bool is_bare_name(const std::string& host) {
    if (host.starts_with('[')) return host.ends_with(']') && host.find(']') == host.size() - 1;
    return host.find(':') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> extra_names;
    for (int count = input.ConsumeIntegralInRange(0, 2); count > 0; --count)
        extra_names.push_back(input.ConsumeRandomLengthString(64));
    const std::string host = input.ConsumeRemainingBytesAsString();

    const glimmerdeck::http::HostPolicy policy(extra_names);
    const bool allowed = policy.allows(host);
    // Host names are case-insensitive.
    FUZZ_CHECK(policy.allows(ascii_upper(host)) == allowed);
    // A port never changes the answer for the name before it.
    if (is_bare_name(host)) {
        FUZZ_CHECK(policy.allows(host + ":8080") == allowed);
        FUZZ_CHECK(!policy.allows(host + ":80a"));
    }
    FUZZ_CHECK(policy.allows("localhost:3000"));
    FUZZ_CHECK(!policy.allows(""));
    return 0;
}
