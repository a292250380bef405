#include "qenpki/pfx_credential.h"

#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <vector>

namespace qenpki {
namespace {

// PFX files from older Windows exports encipher their certificates with
// RC2-40, which OpenSSL 3 keeps in its legacy provider. The PFX contents are
// deciphered in a library context of our own that has that provider beside
// the default one, so that the calling process's default context, and what
// it allows, stay as the process set them up.
OSSL_LIB_CTX* PfxContext() {
  static OSSL_LIB_CTX* const context = [] {
    OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
    if (ctx != nullptr) {
      OSSL_PROVIDER_load(ctx, "default");
      OSSL_PROVIDER_load(ctx, "legacy");  // absent: modern PFX files still read
    }
    return ctx;
  }();
  return context;
}

struct BagsFree {
  void operator()(STACK_OF(PKCS12_SAFEBAG) * p) const {
    sk_PKCS12_SAFEBAG_pop_free(p, PKCS12_SAFEBAG_free);
  }
  void operator()(STACK_OF(PKCS7) * p) const { sk_PKCS7_pop_free(p, PKCS7_free); }
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using BagsPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), BagsFree>;
using SafesPtr = std::unique_ptr<STACK_OF(PKCS7), BagsFree>;
using KeyInfoPtr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, BagsFree>;

// A PFX made without a password carries a MAC under either no password or
// the empty one, depending on the tool that made it; both are tried.
const char* CheckPassword(PKCS12* p12, const char* password, bool* ok) {
  *ok = true;
  if (!PKCS12_mac_present(p12)) return password != nullptr ? password : "";
  if (password != nullptr) {
    *ok = PKCS12_verify_mac(p12, password, -1) == 1;
    return password;
  }
  if (PKCS12_verify_mac(p12, nullptr, 0) == 1) return nullptr;
  if (PKCS12_verify_mac(p12, "", 0) == 1) return "";
  *ok = false;
  return nullptr;
}

// The bags of one safe of the PFX, deciphered when the safe is enciphered.
BagsPtr SafeBags(PKCS7* safe, const char* password, OSSL_LIB_CTX* ctx) {
  const int type = OBJ_obj2nid(safe->type);
  if (type == NID_pkcs7_data) return BagsPtr(PKCS12_unpack_p7data(safe));
  if (type != NID_pkcs7_encrypted || safe->d.encrypted == nullptr ||
      safe->d.encrypted->enc_data == nullptr) {
    return nullptr;
  }
  PKCS7_ENC_CONTENT* content = safe->d.encrypted->enc_data;
  return BagsPtr(static_cast<STACK_OF(PKCS12_SAFEBAG)*>(
      PKCS12_item_decrypt_d2i_ex(content->algorithm, ASN1_ITEM_rptr(PKCS12_SAFEBAGS), password, -1,
                                 content->enc_data, 1, ctx, nullptr)));
}

// Takes the first private key and every certificate out of |bags|.
bool TakeBags(STACK_OF(PKCS12_SAFEBAG) * bags, const char* password, OSSL_LIB_CTX* ctx, KeyPtr* key,
              std::vector<CertPtr>* certs) {
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
    switch (PKCS12_SAFEBAG_get_nid(bag)) {
      case NID_keyBag:
      case NID_pkcs8ShroudedKeyBag: {
        if (*key) break;
        KeyInfoPtr owned;
        const PKCS8_PRIV_KEY_INFO* info = PKCS12_SAFEBAG_get0_p8inf(bag);
        if (info == nullptr) {
          owned.reset(PKCS12_decrypt_skey_ex(bag, password, -1, ctx, nullptr));
          info = owned.get();
        }
        if (info == nullptr) return false;
        key->reset(EVP_PKCS82PKEY_ex(info, ctx, nullptr));
        if (!*key) return false;
        break;
      }
      case NID_certBag:
        if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
          CertPtr cert(PKCS12_SAFEBAG_get1_cert(bag));
          if (!cert) return false;
          certs->push_back(std::move(cert));
        }
        break;
      default:  // CRLs, secrets and nested bags are not needed
        break;
    }
  }
  return true;
}

}  // namespace

int ReadPfx(const QenPfxCredential* credential, int credentialSize, PfxContents* out) {
  if (credential == nullptr || credentialSize != static_cast<int>(sizeof(QenPfxCredential)) ||
      credential->pfx == nullptr || credential->pfxLength < 1) {
    return QENPKI_ERR_ARGUMENTS;
  }
  OSSL_LIB_CTX* ctx = PfxContext();
  if (ctx == nullptr) return QENPKI_ERR_INTERNAL;
  const unsigned char* p = credential->pfx;
  Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, credential->pfxLength));
  if (!p12) return QENPKI_ERR_CREDENTIAL;

  bool password_ok = false;
  const char* password = CheckPassword(p12.get(), credential->password, &password_ok);
  if (!password_ok) return QENPKI_ERR_PASSWORD;

  SafesPtr safes(PKCS12_unpack_authsafes(p12.get()));
  if (!safes) return QENPKI_ERR_CREDENTIAL;
  KeyPtr key;
  std::vector<CertPtr> certs;
  for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
    BagsPtr bags = SafeBags(sk_PKCS7_value(safes.get(), i), password, ctx);
    if (!bags || !TakeBags(bags.get(), password, ctx, &key, &certs)) {
      return QENPKI_ERR_CREDENTIAL;
    }
  }
  if (!key) return QENPKI_ERR_CREDENTIAL;
  // The key's certificate is the one that holds its public half; a chain's
  // other certificates may come before it.
  for (CertPtr& cert : certs) {
    if (X509_check_private_key(cert.get(), key.get()) == 1) {
      out->cert = std::move(cert);
      break;
    }
  }
  out->key = std::move(key);
  return QENPKI_OK;
}

}  // namespace qenpki
