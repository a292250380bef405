// cardcrypt's RSA next to OpenSSL in one run: RSA_Decrypt, RSA_Encrypt and
// RSA_Sign with 1024- and 1530-bit moduli and full-size private exponents
// against BN_mod_exp (the same single, non-CRT exponentiation), and
// GenRSAKey(1024) against OpenSSL's RSA key generation, each a mean over 30
// keys. cardcrypt's side includes its hex-text conversions.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>
#include <vector>

#include "cardcrypt.h"

namespace {

struct Key {
  std::string n, d, c;                 // modulus, private exponent, a ciphertext below n
  std::vector<unsigned char> message;  // RSA_Sign's input, as long as n
  BIGNUM* bn_n = nullptr;
  BIGNUM* bn_d = nullptr;
  BIGNUM* bn_c = nullptr;
  BIGNUM* bn_m = nullptr;  // the message as a number, reduced mod n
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

// One OpenSSL key of |bits| for both sides, with a private exponent of full
// size.
Key MakeKey(int bits) {
  Key k;
  for (;;) {
    EVP_PKEY* pkey = OpenSslKey(bits);
    EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &k.bn_n);
    EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_D, &k.bn_d);
    EVP_PKEY_free(pkey);
    if (BN_num_bits(k.bn_d) >= bits - 8) break;
    BN_free(k.bn_n);
    BN_free(k.bn_d);
  }
  k.bn_c = BN_new();
  BN_rand_range(k.bn_c, k.bn_n);
  k.n = Hex(k.bn_n);
  k.d = Hex(k.bn_d);
  k.c = Hex(k.bn_c);
  k.message.resize(size_t(BN_num_bytes(k.bn_n)));
  for (size_t i = 0; i < k.message.size(); ++i)
    k.message[i] = static_cast<unsigned char>(i * 7 + 1);
  k.bn_m = BN_bin2bn(k.message.data(), int(k.message.size()), nullptr);
  BN_CTX* ctx = BN_CTX_new();
  BN_nnmod(k.bn_m, k.bn_m, k.bn_n, ctx);
  BN_CTX_free(ctx);
  return k;
}

const Key& TheKey(int bits) {
  static const Key k1024 = MakeKey(1024);
  static const Key k1530 = MakeKey(1530);
  return bits == 1024 ? k1024 : k1530;
}

enum class Op { kDecrypt, kEncrypt, kSign };

// The private exponent in every operation: RSA_Encrypt and RSA_Decrypt are
// the same exponentiation, and RSA_Sign adds reading the message bytes.
void Cardcrypt(benchmark::State& state, int bits, Op op) {
  const Key& key = TheKey(bits);
  std::vector<char> out(size_t(bits / 4 + 2));
  for (auto _ : state) {
    switch (op) {
      case Op::kDecrypt:
        RSA_Decrypt(key.n.c_str(), key.d.c_str(), key.c.c_str(), 0, out.data());
        break;
      case Op::kEncrypt:
        RSA_Encrypt(key.n.c_str(), key.d.c_str(), key.c.c_str(), 0, out.data());
        break;
      case Op::kSign:
        RSA_Sign(key.n.c_str(), key.d.c_str(), key.message.data(), int(key.message.size()),
                 out.data());
        break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void OpenSsl(benchmark::State& state, int bits, Op op) {
  const Key& key = TheKey(bits);
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* m = BN_new();
  const BIGNUM* in = op == Op::kSign ? key.bn_m : key.bn_c;
  for (auto _ : state) {
    BN_mod_exp(m, in, key.bn_d, key.bn_n, ctx);
    benchmark::DoNotOptimize(m);
  }
  BN_free(m);
  BN_CTX_free(ctx);
}

void KeygenCardcrypt(benchmark::State& state) {
  std::vector<char> n(1024 / 4 + 1), e(8), d(1024 / 4 + 1);
  for (auto _ : state) {
    e.assign({'0', '1', '0', '0', '0', '1', '\0', '\0'});
    GenRSAKey(1024, n.data(), e.data(), d.data());
    benchmark::DoNotOptimize(n.data());
  }
}

void KeygenOpenSsl(benchmark::State& state) {
  for (auto _ : state) {
    EVP_PKEY* pkey = OpenSslKey(1024);
    benchmark::DoNotOptimize(pkey);
    EVP_PKEY_free(pkey);
  }
}

#define RSA_PAIR(name, bits, op)                          \
  BENCHMARK_CAPTURE(Cardcrypt, name, bits, op)            \
      ->Name("rsa" #bits "_" #name "/cardcrypt")          \
      ->Unit(benchmark::kMicrosecond);                    \
  BENCHMARK_CAPTURE(OpenSsl, name, bits, op)              \
      ->Name("rsa" #bits "_" #name "/openssl_bn_mod_exp") \
      ->Unit(benchmark::kMicrosecond)

RSA_PAIR(decrypt, 1024, Op::kDecrypt);
RSA_PAIR(encrypt, 1024, Op::kEncrypt);
RSA_PAIR(sign, 1024, Op::kSign);
RSA_PAIR(decrypt, 1530, Op::kDecrypt);
RSA_PAIR(encrypt, 1530, Op::kEncrypt);
RSA_PAIR(sign, 1530, Op::kSign);

// Key generation varies widely from key to key (the gaps between primes):
// each repetition is the mean over 30 keys.
BENCHMARK(KeygenCardcrypt)
    ->Name("rsa1024_keygen_mean_of_30/cardcrypt")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(KeygenOpenSsl)
    ->Name("rsa1024_keygen_mean_of_30/openssl")
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
