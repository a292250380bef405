// The exported operations of QENPki_x64. OpenSSL's error queue is per thread
// and belongs to the caller too: what these calls add is taken off again.
#include <openssl/err.h>
#include <openssl/x509.h>

#include <utility>

#include "platform/export.h"
#include "qenpki.h"
#include "key_signature.h"
#include "pfx_credential.h"

namespace {

// Runs |body| inside the export guard, between an error-queue mark and its
// removal.
template <typename Body>
int PkiCall(Body&& body) noexcept {
  ERR_set_mark();
  const int rc = platform::Guarded(QENPKI_ERR_INTERNAL, std::forward<Body>(body));
  ERR_pop_to_mark();
  return rc;
}

bool BadData(const unsigned char* data, int length) {
  return length < 0 || (length > 0 && data == nullptr);
}

// Checks an in/out length against |needed|: QENPKI_OK when |buffer| can take
// it, else QENPKI_ERR_BUFFER_TOO_SMALL with |needed| stored.
int CheckCapacity(const unsigned char* buffer, int* length, int needed) {
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    return QENPKI_ERR_BUFFER_TOO_SMALL;
  }
  return QENPKI_OK;
}

}  // namespace

QENPKI_API int QENPKI_CALL PkiVerifySign(const unsigned char* data, int dataLength,
                                         const unsigned char* signature, int signatureLength,
                                         const unsigned char* certificate, int certificateLength) {
  return PkiCall([&] {
    if (BadData(data, dataLength) || signature == nullptr || signatureLength < 1 ||
        certificate == nullptr || certificateLength < 1) {
      return QENPKI_ERR_ARGUMENTS;
    }
    const unsigned char* p = certificate;
    qenpki::CertPtr cert(d2i_X509(nullptr, &p, certificateLength));
    if (!cert || p != certificate + certificateLength) return QENPKI_ERR_CERTIFICATE;
    EVP_PKEY* key = X509_get0_pubkey(cert.get());
    if (key == nullptr) return QENPKI_ERR_CERTIFICATE;
    return qenpki::VerifyData(key, data, static_cast<size_t>(dataLength), signature,
                              static_cast<size_t>(signatureLength));
  });
}

QENPKI_API int QENPKI_CALL PkiPfxSign(const QenPfxCredential* credential, int credentialSize,
                                      const unsigned char* data, int dataLength,
                                      unsigned char* signature, int* signatureLength) {
  return PkiCall([&] {
    if (BadData(data, dataLength) || signatureLength == nullptr || *signatureLength < 0) {
      return QENPKI_ERR_ARGUMENTS;
    }
    qenpki::PfxContents pfx;
    int rc = qenpki::ReadPfx(credential, credentialSize, &pfx);
    if (rc != QENPKI_OK) return rc;
    if (qenpki::KindOf(pfx.key.get()) == qenpki::KeyKind::kUnsupported) {
      return QENPKI_ERR_CREDENTIAL;
    }
    // The largest size, not this signature's: DER signatures vary by a byte
    // or two, and a size once reported must always suffice.
    const int max_size = qenpki::MaxSignatureSize(pfx.key.get());
    if (max_size <= 0) return QENPKI_ERR_INTERNAL;
    rc = CheckCapacity(signature, signatureLength, max_size);
    if (rc != QENPKI_OK) return rc;
    size_t out_length = static_cast<size_t>(*signatureLength);
    rc = qenpki::SignData(pfx.key.get(), data, static_cast<size_t>(dataLength), signature,
                          &out_length);
    if (rc != QENPKI_OK) return rc;
    *signatureLength = static_cast<int>(out_length);
    return QENPKI_OK;
  });
}

QENPKI_API int QENPKI_CALL PkiGetPfxCert(const QenPfxCredential* credential, int credentialSize,
                                         unsigned char* certificate, int* certificateLength) {
  return PkiCall([&] {
    if (certificateLength == nullptr || *certificateLength < 0) return QENPKI_ERR_ARGUMENTS;
    qenpki::PfxContents pfx;
    int rc = qenpki::ReadPfx(credential, credentialSize, &pfx);
    if (rc != QENPKI_OK) return rc;
    if (!pfx.cert) return QENPKI_ERR_CREDENTIAL;
    const int needed = i2d_X509(pfx.cert.get(), nullptr);
    if (needed <= 0) return QENPKI_ERR_INTERNAL;
    rc = CheckCapacity(certificate, certificateLength, needed);
    if (rc != QENPKI_OK) return rc;
    unsigned char* p = certificate;
    if (i2d_X509(pfx.cert.get(), &p) != needed) return QENPKI_ERR_INTERNAL;
    *certificateLength = needed;
    return QENPKI_OK;
  });
}
