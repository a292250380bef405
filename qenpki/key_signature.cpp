#include "key_signature.h"

#include <openssl/core_names.h>

#include <cstring>

#include "qenpki.h"
#include "pki_openssl.h"

namespace qenpki {
namespace {

// GM/T 0009-2012 (GB/T 35276-2017): the identity used when the signer names
// none.
constexpr char kSm2DefaultId[] = "1234567812345678";

const char* DigestFor(KeyKind kind) { return kind == KeyKind::kSm2 ? "SM3" : "SHA256"; }

// Starts a sign or verify operation. The SM2 identity must be set before
// the first data, which it precedes in the digest; OpenSSL 3.0 would
// otherwise hash an empty identity, and refuses it as an init parameter.
bool InitOperation(EVP_MD_CTX* ctx, EVP_PKEY* key, KeyKind kind, bool sign) {
  EVP_PKEY_CTX* pctx = nullptr;
  const char* md = DigestFor(kind);
  const int rc = sign ? EVP_DigestSignInit_ex(ctx, &pctx, md, nullptr, nullptr, key, nullptr)
                      : EVP_DigestVerifyInit_ex(ctx, &pctx, md, nullptr, nullptr, key, nullptr);
  if (rc != 1) return false;
  return kind != KeyKind::kSm2 ||
         EVP_PKEY_CTX_set1_id(pctx, kSm2DefaultId, sizeof kSm2DefaultId - 1) == 1;
}

}  // namespace

KeyKind KindOf(EVP_PKEY* key) {
  if (EVP_PKEY_is_a(key, "RSA")) return KeyKind::kRsa;
  if (EVP_PKEY_is_a(key, "SM2")) return KeyKind::kSm2;
  if (EVP_PKEY_is_a(key, "EC")) {
    char group[64] = {0};
    size_t group_length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                       &group_length) != 1) {
      return KeyKind::kUnsupported;  // explicit curve parameters
    }
    // An EC key on the SM2 curve signs as SM2 only when OpenSSL typed it so.
    return std::strcmp(group, "SM2") == 0 ? KeyKind::kUnsupported : KeyKind::kEc;
  }
  return KeyKind::kUnsupported;
}

int MaxSignatureSize(EVP_PKEY* key) { return EVP_PKEY_get_size(key); }

int SignData(EVP_PKEY* key, const unsigned char* data, size_t length, unsigned char* signature,
             size_t* signature_length) {
  const KeyKind kind = KindOf(key);
  if (kind == KeyKind::kUnsupported) return QENPKI_ERR_CREDENTIAL;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || !InitOperation(ctx.get(), key, kind, true)) return QENPKI_ERR_INTERNAL;
  static const unsigned char kNothing = 0;
  if (EVP_DigestSignUpdate(ctx.get(), length > 0 ? data : &kNothing, length) != 1 ||
      EVP_DigestSignFinal(ctx.get(), signature, signature_length) != 1) {
    return QENPKI_ERR_INTERNAL;
  }
  return QENPKI_OK;
}

int VerifyData(EVP_PKEY* key, const unsigned char* data, size_t length,
               const unsigned char* signature, size_t signature_length) {
  const KeyKind kind = KindOf(key);
  if (kind == KeyKind::kUnsupported) return QENPKI_ERR_CERTIFICATE;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || !InitOperation(ctx.get(), key, kind, false)) return QENPKI_ERR_INTERNAL;
  static const unsigned char kNothing = 0;
  if (EVP_DigestVerifyUpdate(ctx.get(), length > 0 ? data : &kNothing, length) != 1) {
    return QENPKI_ERR_INTERNAL;
  }
  // 0 is a mismatch, a negative value a signature that does not even parse.
  return EVP_DigestVerifyFinal(ctx.get(), signature, signature_length) == 1
             ? QENPKI_OK
             : QENPKI_ERR_BAD_SIGNATURE;
}

}  // namespace qenpki
