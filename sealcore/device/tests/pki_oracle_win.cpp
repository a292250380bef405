/*
 * Answers the oracle's questions with OpenSSL's library inside the test's process, from the same
 * files the POSIX tool reads. Verify takes the public key from the DER leaf certificate. Sign
 * reads the private key from the PEM file beside the PFX and ignores the password and the work
 * folder. Both build their digest context through Start, which picks SHA-256, or SM3 with the
 * distinguishing ID for SM2. OpensUnderEmptyPassword follows the tool's password handling for the
 * MAC before parsing.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pki_oracle.h"

namespace pki_oracle {
namespace {

// Given with sizeof minus one, so the ID is its 16 characters without the terminating zero.
constexpr char kSm2Id[] = "1234567812345678";

struct OpenSslFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(PKCS12* p) const { PKCS12_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, OpenSslFree>;

// A context for one signing or verifying with |key|; for SM2 with its
// distinguishing ID, as openssl dgst -sigopt distid: sets it. The digest
// context does not own the key context it is given, so both are kept.
struct DigestContext {
  Owned<EVP_PKEY_CTX> key_ctx;
  Owned<EVP_MD_CTX> ctx;
};

// Fills |out| for one signing (|sign| true) or one verifying with |key|, and returns false on any
// failure. For SM2 the key context is made first and given the ID, then attached to the digest
// context, so that the Init call uses it rather than a key context of its own.
bool Start(const Credential& credential, EVP_PKEY* key, bool sign, DigestContext* out) {
  out->ctx.reset(EVP_MD_CTX_new());
  if (!out->ctx) return false;
  const EVP_MD* md = credential.sm2 ? EVP_sm3() : EVP_sha256();
  if (credential.sm2) {
    out->key_ctx.reset(EVP_PKEY_CTX_new(key, nullptr));
    if (!out->key_ctx || EVP_PKEY_CTX_set1_id(out->key_ctx.get(), kSm2Id, sizeof kSm2Id - 1) <= 0) {
      return false;
    }
    EVP_MD_CTX_set_pkey_ctx(out->ctx.get(), out->key_ctx.get());
  }
  const int rc = sign ? EVP_DigestSignInit(out->ctx.get(), nullptr, md, nullptr, key)
                      : EVP_DigestVerifyInit(out->ctx.get(), nullptr, md, nullptr, key);
  return rc == 1;
}

}  // namespace

int Verify(const Credential& credential, const ByteVector& data, const ByteVector& signature,
           const std::string&) {
  const ByteVector der = ReadBytes(credential.leaf);
  const unsigned char* p = der.data();
  Owned<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // A get0 pointer: the key belongs to |cert|, which lives until this function returns.
  EVP_PKEY* key = cert ? X509_get0_pubkey(cert.get()) : nullptr;
  if (key == nullptr) return -1;
  DigestContext context;
  if (!Start(credential, key, false, &context)) return -1;
  // Any result other than 1, whether a mismatch or an error, becomes 1, so callers see nonzero as
  // not verified.
  return EVP_DigestVerify(context.ctx.get(), signature.data(), signature.size(), data.data(),
                          data.size()) == 1
             ? 0
             : 1;
}

ByteVector Sign(const Credential& credential, const char*, const ByteVector& data,
                const std::string&) {
  FILE* file = std::fopen(credential.key.c_str(), "rb");
  if (file == nullptr) return {};
  Owned<EVP_PKEY> key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  if (!key) return {};
  DigestContext context;
  // The first call, with a null buffer, only reports the largest size. The second call signs and
  // lowers |length| to the size written, which for ECDSA or SM2 can be smaller, hence the resize.
  size_t length = 0;
  if (!Start(credential, key.get(), true, &context) ||
      EVP_DigestSign(context.ctx.get(), nullptr, &length, data.data(), data.size()) != 1) {
    return {};
  }
  ByteVector signature(length);
  if (EVP_DigestSign(context.ctx.get(), signature.data(), &length, data.data(), data.size()) != 1) {
    return {};
  }
  signature.resize(length);
  return signature;
}

// What openssl pkcs12 -passin pass: does: the MAC checked under the empty
// password or, failing that, under none, and the contents then read.
bool OpensUnderEmptyPassword(const std::string& pfx) {
  const ByteVector der = ReadBytes(pfx);
  const unsigned char* p = der.data();
  Owned<PKCS12> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
  if (!p12) return false;
  const char* password = "";
  // A file without a MAC goes straight to parsing under the empty password.
  if (PKCS12_mac_present(p12.get()) && PKCS12_verify_mac(p12.get(), "", 0) != 1) {
    // Files made under a null password carry a MAC under no password, which the empty string does
    // not match. The same null is then used to decipher the contents.
    if (PKCS12_verify_mac(p12.get(), nullptr, 0) != 1) return false;
    password = nullptr;
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  // A parse that yields no key does not count as opened; both frees accept null.
  const bool opened =
      PKCS12_parse(p12.get(), password, &key, &cert, nullptr) == 1 && key != nullptr;
  EVP_PKEY_free(key);
  X509_free(cert);
  return opened;
}

}  // namespace pki_oracle
