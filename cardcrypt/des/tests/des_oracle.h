// Independent answers for the DES tests: OpenSSL's DES and EVP, and the
// padding and MAC constructions built on them. Hex text and random bytes
// come from test_support/hex.h, which shares no code with the library's
// conversions.
#ifndef CARDCRYPT_DES_TESTS_DES_ORACLE_H
#define CARDCRYPT_DES_TESTS_DES_ORACLE_H

#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace oracle {

using Bytes = std::vector<unsigned char>;

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One DES block (FIPS 46-3) through OpenSSL's DES_ecb_encrypt.
inline Bytes Des(const Bytes& key8, const Bytes& block, bool encrypt) {
  DES_cblock k;
  std::memcpy(k, key8.data(), 8);
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  DES_cblock in, out;
  std::memcpy(in, block.data(), 8);
  DES_ecb_encrypt(&in, &out, &ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  return Bytes(out, out + 8);
}

// Two-key triple DES (EDE) of one block through DES_ecb3_encrypt.
inline Bytes Tdes(const Bytes& key16, const Bytes& block, bool encrypt) {
  DES_cblock k1, k2;
  std::memcpy(k1, key16.data(), 8);
  std::memcpy(k2, key16.data() + 8, 8);
  DES_key_schedule ks1, ks2;
  DES_set_key_unchecked(&k1, &ks1);
  DES_set_key_unchecked(&k2, &ks2);
  DES_cblock in, out;
  std::memcpy(in, block.data(), 8);
  DES_ecb3_encrypt(&in, &out, &ks1, &ks2, &ks1, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  return Bytes(out, out + 8);
}

// ISO/IEC 9797-1 padding method 2: 80 and zero bytes up to a whole block,
// always (a whole extra block after full blocks).
inline Bytes PadMethod2(Bytes data) {
  data.push_back(0x80);
  while (data.size() % 8) data.push_back(0);
  return data;
}

// Padding method 1: zero bytes up to a whole block, none after full blocks.
inline Bytes PadMethod1(Bytes data) {
  while (data.size() % 8) data.push_back(0);
  return data;
}

// A whole-block cipher run through OpenSSL's EVP interface, padding off.
// Single DES lives in OpenSSL 3's legacy provider, so both are loaded.
inline Bytes Evp(const char* cipher_name, const Bytes& key, const Bytes& data, const Bytes& iv) {
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
  (void)legacy;
  (void)fallback;
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, cipher_name, nullptr);
  if (cipher == nullptr) throw std::runtime_error(std::string("no cipher ") + cipher_name);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(data.size() + 16);
  int n1 = 0, n2 = 0;
  EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data());
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n1, data.data(), static_cast<int>(data.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  out.resize(n1 + n2);
  return out;
}

inline Bytes LastBlock(const Bytes& b) { return Bytes(b.end() - 8, b.end()); }

// ISO/IEC 9797-1 MAC algorithm 1 (CBC-MAC) with single DES, on padded data,
// through EVP des-cbc with a zero initial value.
inline Bytes MacAlg1Des(const Bytes& key8, const Bytes& padded) {
  return LastBlock(Evp("DES-CBC", key8, padded, Bytes(8, 0)));
}

// MAC algorithm 1 with two-key triple DES as the block cipher.
inline Bytes MacAlg1Tdes(const Bytes& key16, const Bytes& padded) {
  return LastBlock(Evp("DES-EDE-CBC", key16, padded, Bytes(8, 0)));
}

// ISO/IEC 9797-1 MAC algorithm 3 (the retail MAC): CBC with DES under K1
// from |iv|, then the output transformation D(K2), E(K1).
inline Bytes MacAlg3(const Bytes& key16, const Bytes& padded, const Bytes& iv) {
  const Bytes k1(key16.begin(), key16.begin() + 8), k2(key16.begin() + 8, key16.end());
  // No blocks at all leave the initial value as the chain.
  Bytes h = padded.empty() ? iv : LastBlock(Evp("DES-CBC", k1, padded, iv));
  return Des(k1, Des(k2, h, false), true);
}

}  // namespace oracle

#endif
