// The cost of one app-lock password digest (100001 SHA-256 rounds), beside the plain one-shot loop.
#include "applock/password.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <string>

namespace {

void BM_HashPassword(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(kovalith::hash_password("6f1c2d3e-0a4b-4c5d-8e9f-112233445566", "parola12"));
    }
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond);

// The same work through OpenSSL's one-shot SHA256, which sets up a digest context on every call.
void BM_OneShotLoop(benchmark::State& state) {
    const std::string joined = "6f1c2d3e-0a4b-4c5d-8e9f-112233445566:parola12";
    for (auto _ : state) {
        unsigned char d[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), d);
        for (int i = 0; i < 100000; ++i) SHA256(d, sizeof d, d);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_OneShotLoop)->Unit(benchmark::kMillisecond);

}  // namespace
