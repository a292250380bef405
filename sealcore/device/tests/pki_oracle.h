// OpenSSL's own verdicts, the judge of the PKI tests that shares nothing with
// the PKI library's code: on POSIX systems its command-line tool; on
// Windows, where the tests run under wine and cannot start the host's tool,
// its library (the DLL, not the copy linked into the PKI library) in the
// test's process, on the same files.
#ifndef SEALCORE_DEVICE_TESTS_PKI_ORACLE_H
#define SEALCORE_DEVICE_TESTS_PKI_ORACLE_H

#include <string>

#include "device_fixture.h"

namespace pki_oracle {

// The credential whose key signs: its PFX file and its leaf certificate (DER)
// and the private key make_tokens.sh kept beside them (PEM), as paths.
struct Credential {
  std::string pfx;
  std::string leaf;
  std::string key;
  bool sm2 = false;  // SM2 with SM3 and the default distinguishing ID; else SHA-256
};

// Whether OpenSSL verifies |signature| over |data| with the key of the
// credential's leaf certificate: 0 when it does. |work| is a folder of the
// test's own for the files the tool reads.
int Verify(const Credential& credential, const ByteVector& data, const ByteVector& signature,
           const std::string& work);

// OpenSSL's signature over |data| with the credential's key, taken from the
// PFX file under |password| (POSIX) or from the key file (Windows); empty
// when OpenSSL fails.
ByteVector Sign(const Credential& credential, const char* password, const ByteVector& data,
                const std::string& work);

// Whether OpenSSL opens the PFX file |pfx| when given the empty password, as
// sealtool gives it for a password of no characters.
bool OpensUnderEmptyPassword(const std::string& pfx);

}  // namespace pki_oracle

#endif
