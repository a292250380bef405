/*
 * Answers the oracle's three questions by running the openssl command-line tool through RunShell,
 * with data, signatures and keys passed as files in the caller's work folder. Verify first writes
 * the leaf's public key out as PEM, because openssl dgst -verify takes a key, not a certificate.
 * Sign first writes the PFX's private key out unenciphered, then signs with it.
 */
#include <string>

#include "device_shell.h"
#include "pki_oracle.h"

namespace pki_oracle {
namespace {

// SM2 needs SM3 and the distinguishing ID as a sign option; Verify and Sign both use this string,
// so the ID is the same on both sides.
std::string DigestOptions(const Credential& credential) {
  return credential.sm2 ? "-sm3 -sigopt distid:1234567812345678" : "-sha256";
}

}  // namespace

int Verify(const Credential& credential, const ByteVector& data, const ByteVector& signature,
           const std::string& work) {
  WriteBytes(work + "/data", data);
  WriteBytes(work + "/sig", signature);
  const std::string pub = work + "/pub.pem";
  if (RunShell("openssl x509 -inform DER -in " + credential.leaf + " -noout -pubkey -out " + pub) !=
      0) {
    return -1;
  }
  return RunShell("openssl dgst " + DigestOptions(credential) + " -verify " + pub + " -signature " +
                  work + "/sig " + work + "/data");
}

ByteVector Sign(const Credential& credential, const char* password, const ByteVector& data,
                const std::string& work) {
  const std::string key = work + "/key.pem";
  // -legacy lets the tool read PFX files enciphered with older algorithms such as RC2, as the
  // legacy credential is.
  if (RunShell("openssl pkcs12 -in " + credential.pfx +
               " -legacy -nocerts -nodes -passin pass:" + password + " -out " + key) != 0) {
    return {};
  }
  WriteBytes(work + "/data", data);
  if (RunShell("openssl dgst " + DigestOptions(credential) + " -sign " + key + " -out " + work +
               "/osig " + work + "/data") != 0) {
    return {};
  }
  return ReadBytes(work + "/osig");
}

// pass: with nothing after it is the empty password.
bool OpensUnderEmptyPassword(const std::string& pfx) {
  return RunShell("openssl pkcs12 -noout -passin pass: -in " + pfx) == 0;
}

}  // namespace pki_oracle
