#include "qenpki/pfx_credential.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace qenpki {
namespace {

// A PFX made without a password carries a MAC under either no password or
// the empty one, depending on the tool that made it; both are tried, as
// PKCS12_parse itself does.
const char* CheckPassword(PKCS12* p12, const char* password, bool* ok) {
  *ok = true;
  if (!PKCS12_mac_present(p12)) return password;
  if (password != nullptr) {
    *ok = PKCS12_verify_mac(p12, password, -1) == 1;
    return password;
  }
  if (PKCS12_verify_mac(p12, nullptr, 0) == 1) return nullptr;
  if (PKCS12_verify_mac(p12, "", 0) == 1) return "";
  *ok = false;
  return nullptr;
}

}  // namespace

int ReadPfx(const QenPfxCredential* credential, int credentialSize, PfxContents* out) {
  if (credential == nullptr || credentialSize != static_cast<int>(sizeof(QenPfxCredential)) ||
      credential->pfx == nullptr || credential->pfxLength < 1) {
    return QENPKI_ERR_ARGUMENTS;
  }
  const unsigned char* p = credential->pfx;
  Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, credential->pfxLength));
  if (!p12) return QENPKI_ERR_CREDENTIAL;

  bool password_ok = false;
  const char* password = CheckPassword(p12.get(), credential->password, &password_ok);
  if (!password_ok) return QENPKI_ERR_PASSWORD;

  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  if (PKCS12_parse(p12.get(), password, &key, &cert, &chain) != 1) {
    return QENPKI_ERR_CREDENTIAL;
  }
  sk_X509_pop_free(chain, X509_free);
  out->key.reset(key);
  out->cert.reset(cert);
  if (!out->key) return QENPKI_ERR_CREDENTIAL;
  return QENPKI_OK;
}

}  // namespace qenpki
