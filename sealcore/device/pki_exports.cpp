// PKI exports: the credential kind is checked, everything else passes to the
// PKI library in the caller's order and its result comes back unchanged.
#include "qenpki.h"
#include "sealcore.h"

// The credential pointer is only cast to QenPfxCredential, never read here. Its size, the data,
// and the signature buffer and length pointer all go to PkiPfxSign as given.
SEALCORE_API int SEALCORE_CALL QENPfxSignature(int credentialKind, const void* credential,
                                               int credentialSize, const unsigned char* data,
                                               int dataLength, unsigned char* signature,
                                               int* signatureLength) {
  // Any other kind, 0 included, is refused before the library is reached.
  if (credentialKind != QEN_CREDENTIAL_PFX) return QEN_ERR_UNSUPPORTED;
  return PkiPfxSign(static_cast<const QenPfxCredential*>(credential), credentialSize, data,
                    dataLength, signature, signatureLength);
}

// There is no credential kind to check. Every argument, null pointers and negative lengths
// included, goes to PkiVerifySign, and its result is returned.
SEALCORE_API int SEALCORE_CALL QENVerifySignData(const unsigned char* data, int dataLength,
                                                 const unsigned char* signature,
                                                 int signatureLength,
                                                 const unsigned char* certificate,
                                                 int certificateLength) {
  return PkiVerifySign(data, dataLength, signature, signatureLength, certificate,
                       certificateLength);
}

// Uses the same kind check as QENPfxSignature. The certificate buffer and its length pointer go to
// PkiGetPfxCert as given.
SEALCORE_API int SEALCORE_CALL QENGetPubCert(int credentialKind, const void* credential,
                                             int credentialSize, unsigned char* certificate,
                                             int* certificateLength) {
  if (credentialKind != QEN_CREDENTIAL_PFX) return QEN_ERR_UNSUPPORTED;
  return PkiGetPfxCert(static_cast<const QenPfxCredential*>(credential), credentialSize,
                       certificate, certificateLength);
}
