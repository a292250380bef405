// What sealtool shows of a certificate, read with OpenSSL.
#ifndef SEALTOOL_CERT_INFO_H
#define SEALTOOL_CERT_INFO_H

#include <cstddef>
#include <string>
#include <vector>

namespace sealtool {

struct CertInfo {
  // RFC 2253 form in UTF-8, as OpenSSL prints it (control characters below
  // 0x20 as "\1B"). Should OpenSSL fail to print a value as text, every
  // value of that name is given as "#" and its DER in hex instead.
  std::string subject;
  std::string issuer;
  std::string not_before;  // "YYYY-MM-DD HH:MM:SS UTC"
  std::string not_after;
  std::string serial;  // upper-case hex
};

// Reads |data| as one X.509 certificate, DER or PEM, with nothing after it.
// Returns false when it is not one (samples may hold any bytes as their
// certificate).
bool ReadCertInfo(const unsigned char* data, size_t size, CertInfo* info);

// The PEM form of the X.509 certificate in |data| (DER or PEM); false when
// |data| is not a certificate.
bool CertificateToPem(const unsigned char* data, size_t size, std::string* pem);

// The DER form of the X.509 certificate in |data| (DER or PEM); false when
// |data| is not a certificate.
bool CertificateToDer(const unsigned char* data, size_t size, std::vector<unsigned char>* der);

}  // namespace sealtool

#endif
