// QENHash next to OpenSSL's SM3 on the same buffers.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "sealcore.h"
#include "test_support/hex.h"

namespace {

// kSize makes each buffer size its own registered function. The buffer is made once, outside the
// loop, with the same argument 7 as the OpenSSL side, so both sides hash the same bytes.
template <size_t kSize>
void Sm3Sealcore(benchmark::State& state) {
  const auto data = test_support::RandomBytes(kSize, 7);
  uint8_t digest[32];
  for (auto _ : state) {
    QENHash(data.data(), int(data.size()), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

template <size_t kSize>
void Sm3OpenSsl(benchmark::State& state) {
  const auto data = test_support::RandomBytes(kSize, 7);
  uint8_t digest[32];
  unsigned int n = 0;
  for (auto _ : state) {
    // EVP_Digest sets up and frees its context on every call, as one QENHash call does. n receives
    // 32.
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_sm3(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

BENCHMARK(Sm3Sealcore<1 << 20>)->Name("sm3_1MiB/sealcore");
BENCHMARK(Sm3OpenSsl<1 << 20>)->Name("sm3_1MiB/openssl");
// At 16 MiB the results are reported in milliseconds.
BENCHMARK(Sm3Sealcore<16 << 20>)->Name("sm3_16MiB/sealcore")->Unit(benchmark::kMillisecond);
BENCHMARK(Sm3OpenSsl<16 << 20>)->Name("sm3_16MiB/openssl")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
