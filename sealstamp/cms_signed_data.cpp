#include "cms_signed_data.h"

#include <openssl/sha.h>

#include "der.h"

namespace sealstamp {

namespace {

constexpr char kIdData[] = "1.2.840.113549.1.7.1";
constexpr char kIdSignedData[] = "1.2.840.113549.1.7.2";
constexpr char kIdContentType[] = "1.2.840.113549.1.9.3";
constexpr char kIdMessageDigest[] = "1.2.840.113549.1.9.4";
constexpr char kIdSigningCertificateV2[] = "1.2.840.113549.1.9.16.2.47";
constexpr char kIdSha256[] = "2.16.840.1.101.3.4.2.1";
constexpr char kIdSha256WithRsa[] = "1.2.840.113549.1.1.11";
constexpr char kIdEcdsaWithSha256[] = "1.2.840.10045.4.3.2";
// GeneralName's directoryName, [4] EXPLICIT since Name is a CHOICE.
constexpr int kDirectoryNameTag = 4;
constexpr int kSignedDataVersion = 1;
constexpr int kSignerInfoVersion = 1;

// SHA-256 with its parameters absent, as RFC 5754 prefers.
std::string Sha256Algorithm() { return der::Sequence({der::Oid(kIdSha256)}); }

// RFC 4055 gives sha256WithRSAEncryption a NULL parameter; RFC 5758 gives
// ecdsa-with-SHA256 none.
std::string SignatureAlgorithm(KeyKind kind) {
  if (kind == KeyKind::kRsa) return der::Sequence({der::Oid(kIdSha256WithRsa), der::Null()});
  return der::Sequence({der::Oid(kIdEcdsaWithSha256)});
}

std::string Attribute(const char* oid, const std::string& value) {
  return der::Sequence({der::Oid(oid), der::SetOf({value})});
}

// SigningCertificateV2 with one ESSCertIDv2 (hashAlgorithm left at its
// default, SHA-256).
std::string SigningCertificateV2(const SignerCertificate& signer) {
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(signer.der.data()), signer.der.size(), hash);
  const std::string issuer_serial = der::Sequence(
      {der::Sequence({der::Tlv(der::ContextConstructed(kDirectoryNameTag), signer.issuer)}),
       signer.serial});
  const std::string cert_id = der::Sequence(
      {der::OctetString(std::string(reinterpret_cast<char*>(hash), sizeof(hash))), issuer_serial});
  return der::Sequence({der::Sequence({cert_id})});
}

}  // namespace

std::string SignedAttributes(const std::string& digest, const SignerCertificate& signer) {
  return der::SetOf({
      Attribute(kIdContentType, der::Oid(kIdData)),
      Attribute(kIdMessageDigest, der::OctetString(digest)),
      Attribute(kIdSigningCertificateV2, SigningCertificateV2(signer)),
  });
}

std::string SignedData(const SignerCertificate& signer,
                       const std::vector<std::string>& certificates,
                       const std::string& signed_attributes, const std::string& signature) {
  // In the SignerInfo the same SET is tagged [0] IMPLICIT; its contents
  // (what was signed after the SET's own tag) stay byte for byte.
  std::string implicit_attributes = signed_attributes;
  implicit_attributes[0] = static_cast<char>(der::ContextConstructed(0));
  const std::string signer_info = der::Sequence({
      der::SmallInteger(kSignerInfoVersion),
      der::Sequence({signer.issuer, signer.serial}),
      Sha256Algorithm(),
      implicit_attributes,
      SignatureAlgorithm(signer.kind),
      der::OctetString(signature),
  });
  const std::string signed_data = der::Sequence({
      der::SmallInteger(kSignedDataVersion),
      der::SetOf({Sha256Algorithm()}),
      der::Sequence({der::Oid(kIdData)}),
      der::SetOf(certificates, der::ContextConstructed(0)),
      der::SetOf({signer_info}),
  });
  return der::Sequence(
      {der::Oid(kIdSignedData), der::Tlv(der::ContextConstructed(0), signed_data)});
}

}  // namespace sealstamp
