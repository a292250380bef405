// The keys `sealtool stamp` signs with: a PFX file through the PKI library's
// exports, or the key device through the key library's. Both sign with
// SHA-256 as a PDF signature needs it: RSA PKCS#1 v1.5, or ECDSA as a DER
// SEQUENCE of r and s (a token gives r and s side by side, which is turned
// into DER here).
#ifndef SEALTOOL_STAMP_SIGNERS_H
#define SEALTOOL_STAMP_SIGNERS_H

#include <cstddef>
#include <memory>
#include <string>

#include "file_io.h"
#include "secret_input.h"

namespace sealtool {

// What a signer's Sign returns when the signature is larger than the room
// given for it (the libraries' own results are positive).
constexpr int kSignatureTooLarge = -1;
// ... and when a token's ECDSA signature is not r and s of equal length.
constexpr int kSignatureMalformed = -2;

class StampSigner {
 public:
  virtual ~StampSigner() = default;

  // Asks for the PFX password or the device's PIN and checks it: a Failure
  // names a wrong one. Afterwards certificate() is known and Sign works.
  virtual void Unlock(SecretInput* secrets) = 0;

  // The signer's certificate, DER. A token's is known as soon as the signer
  // exists (before the PIN is asked for), a PFX's only after Unlock; empty
  // until then.
  const Bytes& certificate() const { return certificate_; }

  // Signs |data| with SHA-256 into |signature|; |*signature_length| is the
  // room on entry and the signature's length on exit. Returns 0, or a
  // nonzero result (the library's own, or kSignatureTooLarge /
  // kSignatureMalformed) with error() saying what failed. Never throws: the
  // stamping library calls it.
  virtual int Sign(const unsigned char* data, size_t length, unsigned char* signature,
                   int* signature_length) noexcept = 0;

  // Why the last Sign failed.
  const std::string& error() const { return error_; }

 protected:
  Bytes certificate_;
  std::string error_;
};

// A signer over the PFX file at |path| (read now; a Failure when it cannot
// be). Its password is asked for by Unlock.
std::unique_ptr<StampSigner> NewPfxSigner(const std::string& path);

// A signer over the key device of |family| ("HAITAIUKEY": the Key...
// exports, "HAITAIUKEYT": the KeyT... ones), connected and its certificate
// read now; a Failure when there is no device or no certificate. Its PIN is
// asked for by Unlock.
std::unique_ptr<StampSigner> NewTokenSigner(const std::string& family);

// An ECDSA signature given as r and s side by side (as PKCS#11 gives it) in
// DER; false when |length| is zero or odd.
bool RawEcdsaToDer(const unsigned char* raw, size_t length, Bytes* der);

}  // namespace sealtool

#endif
