// cardcrypt's RSA next to OpenSSL in one run: RSA_Decrypt with a 1024-bit
// modulus and a full-size private exponent against BN_mod_exp (the same
// single, non-CRT exponentiation), and GenRSAKey(1024) against OpenSSL's RSA
// key generation. cardcrypt's side includes its hex-text conversions.
// Run by scripts/bench with repetitions; it prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>
#include <vector>

#include "cardcrypt.h"

namespace {

constexpr int kBits = 1024;

struct Key {
  std::string n, d, c;  // modulus, private exponent, a ciphertext below n
  BIGNUM* bn_n = nullptr;
  BIGNUM* bn_d = nullptr;
  BIGNUM* bn_c = nullptr;
};

std::string Hex(const BIGNUM* b) {
  char* s = BN_bn2hex(b);
  std::string out(s);
  OPENSSL_free(s);
  return out;
}

EVP_PKEY* OpenSslKey(int bits) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* pkey = nullptr;
  EVP_PKEY_keygen_init(ctx);
  EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits);
  EVP_PKEY_generate(ctx, &pkey);
  EVP_PKEY_CTX_free(ctx);
  return pkey;
}

// One OpenSSL key for both sides, with a private exponent of full size.
const Key& TheKey() {
  static const Key key = [] {
    Key k;
    for (;;) {
      EVP_PKEY* pkey = OpenSslKey(kBits);
      EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &k.bn_n);
      EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_D, &k.bn_d);
      EVP_PKEY_free(pkey);
      if (BN_num_bits(k.bn_d) >= kBits - 8) break;
      BN_free(k.bn_n);
      BN_free(k.bn_d);
    }
    k.bn_c = BN_new();
    BN_rand_range(k.bn_c, k.bn_n);
    k.n = Hex(k.bn_n);
    k.d = Hex(k.bn_d);
    k.c = Hex(k.bn_c);
    return k;
  }();
  return key;
}

void DecryptCardcrypt(benchmark::State& state) {
  const Key& key = TheKey();
  char out[kBits / 4 + 1];
  for (auto _ : state) {
    RSA_Decrypt(key.n.c_str(), key.d.c_str(), key.c.c_str(), 0, out);
    benchmark::DoNotOptimize(out);
  }
}

void DecryptOpenSsl(benchmark::State& state) {
  const Key& key = TheKey();
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* m = BN_new();
  for (auto _ : state) {
    BN_mod_exp(m, key.bn_c, key.bn_d, key.bn_n, ctx);
    benchmark::DoNotOptimize(m);
  }
  BN_free(m);
  BN_CTX_free(ctx);
}

void KeygenCardcrypt(benchmark::State& state) {
  std::vector<char> n(kBits / 4 + 1), e(8), d(kBits / 4 + 1);
  for (auto _ : state) {
    e.assign({'0', '1', '0', '0', '0', '1', '\0', '\0'});
    GenRSAKey(kBits, n.data(), e.data(), d.data());
    benchmark::DoNotOptimize(n.data());
  }
}

void KeygenOpenSsl(benchmark::State& state) {
  for (auto _ : state) {
    EVP_PKEY* pkey = OpenSslKey(kBits);
    benchmark::DoNotOptimize(pkey);
    EVP_PKEY_free(pkey);
  }
}

// Key generation varies widely from key to key (the gaps between primes);
// each repetition times several keys, and scripts/bench compares the medians.
BENCHMARK(DecryptCardcrypt)->Name("rsa1024_decrypt/cardcrypt")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecryptOpenSsl)->Name("rsa1024_decrypt/openssl")->Unit(benchmark::kMicrosecond);
BENCHMARK(KeygenCardcrypt)->Name("rsa1024_keygen/cardcrypt")->Unit(benchmark::kMillisecond);
BENCHMARK(KeygenOpenSsl)->Name("rsa1024_keygen/openssl")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
