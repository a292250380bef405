#include "pfx_credential.h"

#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <vector>

#include "pfx_iterations.h"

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

// Checks the MAC under the caller's password and gives back the password
// that passes it: QENPKI_OK, QENPKI_ERR_PASSWORD, or QENPKI_ERR_CREDENTIAL
// when the MAC asks for more iterations than |budget| allows.
int CheckPassword(PKCS12* p12, const char* password, IterationBudget* budget, const char** used) {
  *used = password != nullptr ? password : "";
  if (!PKCS12_mac_present(p12)) return QENPKI_OK;
  // A PFX made "without a password" has its MAC under no password or under
  // the empty one, depending on the tool that made it, and callers may give
  // either form (sealtool can only give the empty one): both are tried, no
  // password first, as OpenSSL's own PKCS12_parse does.
  const char* candidates[2] = {password, nullptr};
  int count = 1;
  if (password == nullptr || *password == '\0') {
    candidates[0] = nullptr;
    candidates[1] = "";
    count = 2;
  }
  for (int i = 0; i < count; ++i) {
    if (!budget->TakeMac(p12)) return QENPKI_ERR_CREDENTIAL;
    if (PKCS12_verify_mac(p12, candidates[i], candidates[i] == nullptr ? 0 : -1) == 1) {
      *used = candidates[i];
      return QENPKI_OK;
    }
  }
  return QENPKI_ERR_PASSWORD;
}

// Counts the shrouded keys of |bags| into |budget|; false when one is over.
bool TakeShroudedKeys(STACK_OF(PKCS12_SAFEBAG) * bags, IterationBudget* budget) {
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
    if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag) continue;
    const X509_ALGOR* pbe = nullptr;
    const X509_SIG* shrouded = PKCS12_SAFEBAG_get0_pkcs8(bag);
    if (shrouded != nullptr) X509_SIG_get0(shrouded, &pbe, nullptr);
    if (!budget->TakeEncryption(pbe)) return false;
  }
  return true;
}

bool IsEnciphered(const PKCS7* safe) { return OBJ_obj2nid(safe->type) == NID_pkcs7_encrypted; }

// Counts every derivation that |safes| shows before anything is deciphered:
// the enciphered safes, and the shrouded keys of the plain ones, whose bags
// are kept in |plain| (an empty entry for every other safe). Keys inside an
// enciphered safe are counted once it is deciphered.
bool TakeVisibleWork(STACK_OF(PKCS7) * safes, IterationBudget* budget,
                     std::vector<BagsPtr>* plain) {
  for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
    PKCS7* safe = sk_PKCS7_value(safes, i);
    plain->emplace_back();
    if (OBJ_obj2nid(safe->type) == NID_pkcs7_data) {
      plain->back().reset(PKCS12_unpack_p7data(safe));
      if (plain->back() && !TakeShroudedKeys(plain->back().get(), budget)) return false;
    } else if (IsEnciphered(safe) && safe->d.encrypted != nullptr &&
               safe->d.encrypted->enc_data != nullptr &&
               !budget->TakeEncryption(safe->d.encrypted->enc_data->algorithm)) {
      return false;
    }
  }
  return true;
}

// The bags of an enciphered safe of the PFX, deciphered.
BagsPtr DecipherSafe(PKCS7* safe, const char* password, OSSL_LIB_CTX* ctx) {
  if (!IsEnciphered(safe) || safe->d.encrypted == nullptr ||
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

  // Every iteration count the file shows before deciphering is checked
  // before the first key derivation, the MAC's included.
  IterationBudget budget;
  SafesPtr safes(PKCS12_unpack_authsafes(p12.get()));
  std::vector<BagsPtr> plain;
  if (safes && !TakeVisibleWork(safes.get(), &budget, &plain)) return QENPKI_ERR_CREDENTIAL;

  const char* password = nullptr;
  const int rc = CheckPassword(p12.get(), credential->password, &budget, &password);
  if (rc != QENPKI_OK) return rc;

  if (!safes) return QENPKI_ERR_CREDENTIAL;
  KeyPtr key;
  std::vector<CertPtr> certs;
  for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
    BagsPtr bags = std::move(plain[i]);
    if (!bags) {
      bags = DecipherSafe(sk_PKCS7_value(safes.get(), i), password, ctx);
      if (bags && !TakeShroudedKeys(bags.get(), &budget)) return QENPKI_ERR_CREDENTIAL;
    }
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
