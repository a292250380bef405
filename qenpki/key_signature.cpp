#include "qenpki/key_signature.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include <cstring>

#include "qenpki.h"
#include "qenpki/pki_openssl.h"

namespace qenpki {
namespace {

// GB/T 35276-2017, 5.3: the identity used when the signer names none.
constexpr char kSm2DefaultId[] = "1234567812345678";

const char* DigestFor(KeyKind kind) { return kind == KeyKind::kSm2 ? "SM3" : "SHA256"; }

// Starts a sign or verify operation; the SM2 identity goes in with the
// initialisation, since it is hashed into the first block of the digest.
bool InitOperation(EVP_MD_CTX* ctx, EVP_PKEY* key, KeyKind kind, bool sign) {
  char id[sizeof kSm2DefaultId];
  std::memcpy(id, kSm2DefaultId, sizeof id);
  OSSL_PARAM sm2_params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_DIST_ID, id, sizeof id - 1),
      OSSL_PARAM_construct_end()};
  const OSSL_PARAM* params = kind == KeyKind::kSm2 ? sm2_params : nullptr;
  const char* md = DigestFor(kind);
  if (sign) return EVP_DigestSignInit_ex(ctx, nullptr, md, nullptr, nullptr, key, params) == 1;
  return EVP_DigestVerifyInit_ex(ctx, nullptr, md, nullptr, nullptr, key, params) == 1;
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
