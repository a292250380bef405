// Hooks into the Montgomery exponentiation for its tests, which include this
// header; the library's own callers use montgomery.h alone.
#ifndef CARDCRYPT_RSA_MONTGOMERY_TESTING_H
#define CARDCRYPT_RSA_MONTGOMERY_TESTING_H

#include <cstdint>

namespace cardcrypt {

// What the last MontgomeryPowMod on this thread did, for tests that show the
// work does not depend on the exponent's bits.
struct MontgomeryTrace {
  uint64_t multiplications = 0;  // Montgomery products, squarings included
  uint64_t tableReads = 0;       // table entries read, one per entry per lookup
  uint64_t sequenceHash = 0;     // the order of squarings, products and lookups
};
const MontgomeryTrace& LastMontgomeryTrace();

// Products of 8, 16 and 24 words use MULX and ADX where the processor has
// them. With |portable| true, later exponentiations on this thread use the
// portable code instead, so that tests can check both on one machine.
void MontgomeryPortableOnlyForTesting(bool portable);

}  // namespace cardcrypt

#endif
