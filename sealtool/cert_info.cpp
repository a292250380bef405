/*
 * Parses a certificate handed over as DER or PEM bytes with OpenSSL and turns it into the text and
 * encodings sealtool shows. Each public function starts from ParseCertificate, which returns an
 * owned X509 or null, and the unique_ptr deleters free OpenSSL objects on every return. The name,
 * time and serial helpers give an empty string when OpenSSL cannot convert a value, so
 * ReadCertInfo still succeeds with that field empty.
 */
#include "cert_info.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace sealtool {

namespace {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

X509Ptr ParseCertificate(const unsigned char* data, size_t size) {
  // Null, empty or over 1 MiB (1 << 20 bytes) input is refused, which also keeps the long and int
  // casts below in range.
  if (data == nullptr || size == 0 || size > 1 << 20) return nullptr;
  const unsigned char* p = data;
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(size)));
  // d2i_X509 advances p past what it read; DER counts only when p reached data + size, and DER
  // with bytes left over gives null without trying PEM.
  if (cert) return p == data + size ? std::move(cert) : nullptr;
  BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(size)));
  if (!bio) return nullptr;
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

std::string BioText(BIO* bio) {
  char* text = nullptr;
  // The memory BIO's data has no terminating NUL, so its length is used.
  long length = BIO_get_mem_data(bio, &text);
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

std::string NameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) return std::string();
  // Clearing ASN1_STRFLGS_ESC_MSB leaves bytes above 0x7F unescaped, so UTF-8 values print as
  // UTF-8; a negative result means printing failed.
  if (X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
    return BioText(bio.get());
  }
  // A value OpenSSL cannot turn into text would leave the name cut short
  // or empty; RFC 2253's other form, "#" and the value's DER in hex, always
  // exists.
  BioPtr dump(BIO_new(BIO_s_mem()));
  if (!dump ||
      X509_NAME_print_ex(dump.get(), name, 0, XN_FLAG_RFC2253 | ASN1_STRFLGS_DUMP_ALL) < 0) {
    return std::string();
  }
  return BioText(dump.get());
}

std::string TimeText(const ASN1_TIME* time) {
  struct tm tm {};
  if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return std::string();
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

std::string SerialText(const ASN1_INTEGER* serial) {
  BIGNUM* number = ASN1_INTEGER_to_BN(serial, nullptr);
  if (number == nullptr) return std::string();
  // BN_bn2hex gives upper-case hex, with a leading '-' for a negative serial; both OpenSSL buffers
  // are freed before returning.
  char* hex = BN_bn2hex(number);
  std::string text = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(number);
  return text;
}

}  // namespace

// info is written only after parsing succeeds, so on false it is left as it was.
bool ReadCertInfo(const unsigned char* data, size_t size, CertInfo* info) {
  X509Ptr cert = ParseCertificate(data, size);
  if (!cert) return false;
  info->subject = NameText(X509_get_subject_name(cert.get()));
  info->issuer = NameText(X509_get_issuer_name(cert.get()));
  info->not_before = TimeText(X509_get0_notBefore(cert.get()));
  info->not_after = TimeText(X509_get0_notAfter(cert.get()));
  info->serial = SerialText(X509_get0_serialNumber(cert.get()));
  return true;
}

bool CertificateToPem(const unsigned char* data, size_t size, std::string* pem) {
  X509Ptr cert = ParseCertificate(data, size);
  if (!cert) return false;
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert.get()) != 1) return false;
  *pem = BioText(bio.get());
  return true;
}

bool CertificateToDer(const unsigned char* data, size_t size, std::vector<unsigned char>* der) {
  X509Ptr cert = ParseCertificate(data, size);
  if (!cert) return false;
  // A first i2d_X509 call with null only measures; the second writes and advances p, and must
  // write exactly that many bytes.
  const int length = i2d_X509(cert.get(), nullptr);
  if (length <= 0) return false;
  der->resize(static_cast<size_t>(length));
  unsigned char* p = der->data();
  return i2d_X509(cert.get(), &p) == length;
}

}  // namespace sealtool
