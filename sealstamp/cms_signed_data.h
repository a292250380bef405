// The detached CMS SignedData of a PAdES baseline signature, assembled by
// hand because OpenSSL's own signer always adds a signing-time attribute,
// which the baseline forbids (the time belongs in the signature
// dictionary's /M).
#ifndef SEALSTAMP_CMS_SIGNED_DATA_H
#define SEALSTAMP_CMS_SIGNED_DATA_H

#include <string>
#include <vector>

#include "signer_certificate.h"

namespace sealstamp {

// The DER SET of the signed attributes, as the signer signs it:
// content-type id-data, message-digest |digest| (SHA-256 of the signed
// bytes), signing-certificate-v2 naming |signer| by its SHA-256 and its
// issuer and serial number. Empty on failure.
std::string SignedAttributes(const std::string& digest, const SignerCertificate& signer);

// The ContentInfo of the SignedData: no encapsulated content, the
// certificates |certificates| (DER, the signer's among them), one
// SignerInfo with |signed_attributes| (as SignedAttributes returned them)
// and |signature|.
std::string SignedData(const SignerCertificate& signer,
                       const std::vector<std::string>& certificates,
                       const std::string& signed_attributes, const std::string& signature);

}  // namespace sealstamp

#endif
