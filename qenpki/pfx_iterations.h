// The work a PFX asks of its reader. A PFX names the iteration counts of the
// key derivations behind its MAC and its enciphered parts, and the reader
// has no say in them; they are checked against the bounds in qenpki.h before
// the derivation they drive runs.
#ifndef QENPKI_PFX_ITERATIONS_H
#define QENPKI_PFX_ITERATIONS_H

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>

namespace qenpki {

// The derivations of one PFX, counted as they are announced. Each Take...
// returns false, and counts nothing, when the derivation would exceed
// QENPKI_MAX_PFX_ITERATIONS by itself or QENPKI_MAX_PFX_TOTAL_ITERATIONS
// with all those taken before.
class IterationBudget {
 public:
  // One check of the MAC of |p12| under one password.
  bool TakeMac(const PKCS12* p12);

  // One deciphering under the password-based encryption |pbe|: PBES1 and
  // PKCS#12's own schemes (their iteration count), PBES2 with PBKDF2 (its
  // iteration count) or with scrypt (N * r * p). PBES2 with another key
  // derivation, and parameters whose count cannot be read, are refused too.
  bool TakeEncryption(const X509_ALGOR* pbe);

 private:
  bool Take(std::uint64_t iterations);

  std::uint64_t taken_ = 0;
};

}  // namespace qenpki

#endif
