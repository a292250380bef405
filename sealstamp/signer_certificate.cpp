/*
 * Parses the signer's DER certificate with OpenSSL. It keeps the public key, the DER of the issuer
 * and serial number, and the longest signature the key can make, and checks signatures against
 * that key. ParseOne serves both the plain one-certificate test and ReadSignerCertificate.
 * VerifySignature needs a SignerCertificate that ReadSignerCertificate has filled.
 */
#include "signer_certificate.h"

#include <openssl/core_names.h>
#include <openssl/x509.h>

#include <cstring>

namespace sealstamp {

namespace {

constexpr char kP256Name[] = "prime256v1";
// DER SEQUENCE of two 33-byte INTEGERs.
constexpr size_t kP256MaxSignature = 72;

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

X509Ptr ParseOne(const unsigned char* der, int length) {
  if (der == nullptr || length < 1) return nullptr;
  const unsigned char* cursor = der;
  X509Ptr cert(d2i_X509(nullptr, &cursor, length));
  // d2i_X509 moves cursor past what it parsed, so a cursor short of the end means bytes follow the
  // certificate, and the input is refused.
  if (!cert || cursor != der + length) return nullptr;
  return cert;
}

// i2d of an OpenSSL value into a string; empty on failure.
template <typename T, typename Encoder>
std::string Encode(const T* value, Encoder encode) {
  unsigned char* out = nullptr;
  // With *out null, an i2d function allocates the buffer itself, which is why the buffer is
  // released with OPENSSL_free.
  const int length = encode(value, &out);
  if (length <= 0) return std::string();
  std::string bytes(reinterpret_cast<char*>(out), static_cast<size_t>(length));
  OPENSSL_free(out);
  return bytes;
}

bool IsP256(const EVP_PKEY* key) {
  char group[64] = {};
  size_t length = 0;
  return EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof(group),
                                        &length) == 1 &&
         std::strcmp(group, kP256Name) == 0;
}

}  // namespace

bool IsOneCertificate(const unsigned char* der, int length) {
  return ParseOne(der, length) != nullptr;
}

bool ReadSignerCertificate(const unsigned char* der, int length, SignerCertificate* certificate) {
  X509Ptr cert = ParseOne(der, length);
  if (!cert) return false;
  // X509_get_pubkey returns a reference of its own, owned from here by certificate->key, so the
  // key outlives the X509 freed on return.
  EVP_PKEY* key = X509_get_pubkey(cert.get());
  if (key == nullptr) return false;
  certificate->key.reset(key);
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
    certificate->kind = KeyKind::kRsa;
    const int size = EVP_PKEY_get_size(key);
    if (size <= 0) return false;
    // For RSA this is the modulus size in bytes, 256 for a 2048-bit key.
    certificate->max_signature = static_cast<size_t>(size);
  } else if (EVP_PKEY_get_base_id(key) == EVP_PKEY_EC && IsP256(key)) {
    certificate->kind = KeyKind::kEcP256;
    // 72 = 2 bytes of SEQUENCE header + 2 * (2 header bytes + 33 content bytes).
    certificate->max_signature = kP256MaxSignature;
  } else {
    return false;
  }
  certificate->der.assign(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
  certificate->issuer =
      Encode(X509_get_issuer_name(cert.get()),
             [](const X509_NAME* v, unsigned char** out) { return i2d_X509_NAME(v, out); });
  certificate->serial =
      Encode(X509_get0_serialNumber(cert.get()),
             [](const ASN1_INTEGER* v, unsigned char** out) { return i2d_ASN1_INTEGER(v, out); });
  // An empty encoding means an i2d call failed.
  return !certificate->issuer.empty() && !certificate->serial.empty();
}

bool VerifySignature(const SignerCertificate& certificate, const std::string& data,
                     const std::string& signature) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return false;
  const bool valid =
      EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, certificate.key.get()) == 1 &&
      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) == 1;
  // The context is freed whether initialisation or verification succeeded or failed.
  EVP_MD_CTX_free(context);
  return valid;
}

}  // namespace sealstamp
