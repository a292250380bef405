// cardcrypt's DES exports next to OpenSSL's EVP doing the same work, one call
// at a time with a fresh cipher context per call, as a card terminal does:
// Des3_CBC over 255 bytes, Mac16 (the retail MAC) over 128 bytes and Des on
// one block. cardcrypt's side includes its hex-text conversions and the key
// schedules of the call; OpenSSL works on bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <string>
#include <vector>

#include "cardcrypt.h"
#include "test_support/hex.h"

namespace {

using Bytes = std::vector<unsigned char>;

using test_support::ToHex;

// Every buffer starts the same generator afresh, so a key is a prefix of the
// data; the work is the same whatever the bytes.
Bytes Random(size_t n) { return test_support::RandomBytes(n, 46); }

// Single DES is only in OpenSSL 3's legacy provider.
EVP_CIPHER* Fetch(const char* name) {
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
  benchmark::DoNotOptimize(legacy);
  benchmark::DoNotOptimize(fallback);
  return EVP_CIPHER_fetch(nullptr, name, nullptr);
}

// Whole blocks through a cipher on a context made for this call alone.
int EvpOnce(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
            const unsigned char* in, int n, unsigned char* out, int encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, tail = 0;
  EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_CipherUpdate(ctx, out, &len, in, n);
  EVP_CipherFinal_ex(ctx, out + len, &tail);
  EVP_CIPHER_CTX_free(ctx);
  return len + tail;
}

constexpr int kCbcBytes = 255;
constexpr int kMacBytes = 128;

void Des3CbcCardcrypt(benchmark::State& state) {
  const std::string key = ToHex(Random(16)), data = ToHex(Random(kCbcBytes));
  char out[512];
  for (auto _ : state) {
    Des3_CBC(out, key.c_str(), data.c_str(), kCbcBytes);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kCbcBytes);
}

void Des3CbcOpenSsl(benchmark::State& state) {
  EVP_CIPHER* cipher = Fetch("DES-EDE-CBC");
  const Bytes key = Random(16);
  Bytes data = Random(kCbcBytes);
  data.push_back(0x80);  // the same padding block that Des3_CBC places
  const Bytes iv(8, 0);
  unsigned char out[256];
  for (auto _ : state) {
    EvpOnce(cipher, key.data(), iv.data(), data.data(), int(data.size()), out, 1);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kCbcBytes);
  EVP_CIPHER_free(cipher);
}

void Mac16Cardcrypt(benchmark::State& state) {
  const std::string key = ToHex(Random(16)), data = ToHex(Random(kMacBytes));
  char out[16];
  for (auto _ : state) {
    Mac16(out, key.c_str(), data.c_str(), "0000000000000000", kMacBytes);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMacBytes);
}

// ISO/IEC 9797-1 MAC algorithm 3: DES-CBC under K1 over the padded data,
// then D(K2) and E(K1) on the last block.
void Mac16OpenSsl(benchmark::State& state) {
  EVP_CIPHER* cbc = Fetch("DES-CBC");
  EVP_CIPHER* ecb = Fetch("DES-ECB");
  const Bytes key = Random(16);
  Bytes data = Random(kMacBytes);
  data.push_back(0x80);
  data.resize(kMacBytes + 8, 0);
  const Bytes iv(8, 0);
  unsigned char chain[kMacBytes + 8], mac[8], tmp[8];
  for (auto _ : state) {
    const int n = EvpOnce(cbc, key.data(), iv.data(), data.data(), int(data.size()), chain, 1);
    EvpOnce(ecb, key.data() + 8, nullptr, chain + n - 8, 8, tmp, 0);
    EvpOnce(ecb, key.data(), nullptr, tmp, 8, mac, 1);
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMacBytes);
  EVP_CIPHER_free(cbc);
  EVP_CIPHER_free(ecb);
}

void DesBlockCardcrypt(benchmark::State& state) {
  const std::string key = ToHex(Random(8)), data = ToHex(Random(8));
  char out[16];
  for (auto _ : state) {
    Des(out, key.c_str(), data.c_str());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8);
}

void DesBlockOpenSsl(benchmark::State& state) {
  EVP_CIPHER* cipher = Fetch("DES-ECB");
  const Bytes key = Random(8), data = Random(8);
  unsigned char out[16];
  for (auto _ : state) {
    EvpOnce(cipher, key.data(), nullptr, data.data(), 8, out, 1);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 8);
  EVP_CIPHER_free(cipher);
}

BENCHMARK(Des3CbcCardcrypt)->Name("des3_cbc_255B/cardcrypt");
BENCHMARK(Des3CbcOpenSsl)->Name("des3_cbc_255B/openssl");
BENCHMARK(Mac16Cardcrypt)->Name("mac16_128B/cardcrypt");
BENCHMARK(Mac16OpenSsl)->Name("mac16_128B/openssl");
BENCHMARK(DesBlockCardcrypt)->Name("des_block/cardcrypt");
BENCHMARK(DesBlockOpenSsl)->Name("des_block/openssl");

}  // namespace

BENCHMARK_MAIN();
