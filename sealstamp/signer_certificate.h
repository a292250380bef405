// The signer's certificate: what the CMS names it by, which algorithm its
// key signs with, and the check that a signature came from that key.
#ifndef SEALSTAMP_SIGNER_CERTIFICATE_H
#define SEALSTAMP_SIGNER_CERTIFICATE_H

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace sealstamp {

enum class KeyKind { kRsa, kEcP256 };

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

struct SignerCertificate {
  std::string der;     // the certificate as given
  std::string issuer;  // DER of its issuer Name
  std::string serial;  // DER of its serialNumber INTEGER
  KeyKind kind = KeyKind::kRsa;
  size_t max_signature = 0;  // the longest signature the key makes, bytes
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key;
};

// True when |der| is exactly one DER X.509 certificate (nothing after it).
bool IsOneCertificate(const unsigned char* der, int length);

// Reads the signer's certificate; false when it is not exactly one DER
// certificate or its key is neither RSA nor EC on P-256.
bool ReadSignerCertificate(const unsigned char* der, int length, SignerCertificate* certificate);

// True when |signature| is |data|'s SHA-256 signature under the key (RSA
// PKCS#1 v1.5, or DER ECDSA).
bool VerifySignature(const SignerCertificate& certificate, const std::string& data,
                     const std::string& signature);

}  // namespace sealstamp

#endif
