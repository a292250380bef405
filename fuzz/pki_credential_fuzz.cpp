// The PKI library on untrusted bytes: the input is read as a PFX (password
// "sealkit-pass") and as a certificate. Every result is one the header
// documents; a certificate handed out fits its buffer, parses as exactly one
// certificate, and one that is too small for it gets its exact size.
#include <openssl/x509.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qenpki.h"

namespace {

void CheckResult(int rc) {
  if (rc < QENPKI_OK || rc > QENPKI_ERR_INTERNAL) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  const int length = static_cast<int>(size);

  const QenPfxCredential credential = {data, length, "sealkit-pass"};
  std::vector<unsigned char> cert(4096);
  int cert_length = static_cast<int>(cert.size());
  int rc = PkiGetPfxCert(&credential, sizeof credential, cert.data(), &cert_length);
  CheckResult(rc);
  if (rc == QENPKI_OK) {
    if (cert_length < 1 || cert_length > static_cast<int>(cert.size())) std::abort();
    const unsigned char* p = cert.data();
    X509* x = d2i_X509(nullptr, &p, cert_length);
    if (x == nullptr || p != cert.data() + cert_length) std::abort();
    X509_free(x);
    int short_length = cert_length - 1;
    if (PkiGetPfxCert(&credential, sizeof credential, cert.data(), &short_length) !=
            QENPKI_ERR_BUFFER_TOO_SMALL ||
        short_length != cert_length) {
      std::abort();
    }
  }

  static const unsigned char kSignature[64] = {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01};
  rc = PkiVerifySign(data, length, kSignature, sizeof kSignature, data, length);
  CheckResult(rc);
  if (rc == QENPKI_OK) std::abort();  // no key signs everything
  return 0;
}
