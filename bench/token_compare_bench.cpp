// Checking a wrong access token: the time must not depend on how many leading characters of
// the guess are right. The constant-time comparison and the whole gate are measured for guesses
// right in 0, 16 and 31 of 32 characters, beside a plain equality test, which stops at the first
// difference, on the same guesses.

#include <benchmark/benchmark.h>

#include <boost/beast/http/message.hpp>

#include <string>
#include <string_view>

#include "http/access_gate.hpp"
#include "os/access_token.hpp"

namespace {

const std::string token = "0123456789abcdef0123456789abcdef";

// A guess whose first `right` characters match the token and the rest do not.
std::string guess(std::size_t right) {
    std::string text = token;
    for (std::size_t i = right; i < text.size(); ++i) text[i] = 'x';
    return text;
}

void ConstantTimeEqual(benchmark::State& state) {
    const std::string candidate = guess(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(glimmerdeck::constant_time_equal(token, candidate));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ConstantTimeEqual)->Arg(0)->Arg(16)->Arg(31);

// The peer: an ordinary comparison, whose time grows with the right prefix on long texts.
void PlainEqual(benchmark::State& state) {
    const std::string long_token(4096, 'a');
    std::string candidate = long_token;
    candidate[static_cast<std::size_t>(state.range(0)) * long_token.size() / 32] = 'b';
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::string_view(long_token) == std::string_view(candidate));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainEqual)->Arg(0)->Arg(16)->Arg(31);

class NoBody final : public glimmerdeck::http::BodySource {
public:
    boost::asio::awaitable<glimmerdeck::http::BodyRead> read_all(std::size_t) override {
        co_return glimmerdeck::http::BodyRead{};
    }
};

// A whole refused request through the gate: query decoding, comparison and the 401 answer.
void GateRefusesLink(benchmark::State& state) {
    const glimmerdeck::http::AccessGate gate(token, 3000);
    const std::string target = "/?token=" + guess(static_cast<std::size_t>(state.range(0)));
    glimmerdeck::http::RequestHeader header;
    header.method(boost::beast::http::verb::get);
    header.target(target);
    NoBody body;
    glimmerdeck::http::Request request{header, "/", std::string_view(target).substr(2), {}, body};
    for (auto _ : state) benchmark::DoNotOptimize(gate.check(request));
}
BENCHMARK(GateRefusesLink)->Arg(0)->Arg(16)->Arg(31);

}  // namespace
