// Hooks into the Montgomery exponentiation for its tests, which include this
// header; the library's own callers use montgomery.h alone.
#ifndef CARDCRYPT_RSA_MONTGOMERY_TESTING_H
#define CARDCRYPT_RSA_MONTGOMERY_TESTING_H

#include <cstdint>

namespace cardcrypt {

// Which code formed the products: the tests of each path would otherwise
// pass unseen on the portable one.
// kAdxInRegisters: the 8-word products with their accumulator in registers,
// squarings included.
enum class MontgomeryProducts { kPortable, kAdx, kSse2, kAdxInRegisters };

// What the last MontgomeryPowMod on this thread did, for tests that show the
// work does not depend on the exponent's bits.
struct MontgomeryTrace {
  uint64_t multiplications = 0;  // Montgomery products, squarings included
  uint64_t tableReads = 0;       // table entries read, one per entry per lookup
  uint64_t sequenceHash = 0;     // the order of squarings, products and lookups
  MontgomeryProducts products = MontgomeryProducts::kPortable;
};
const MontgomeryTrace& LastMontgomeryTrace();

// Products of 8, 16 and 24 64-bit words use MULX and ADX, and those of 16,
// 32 and 48 32-bit words SSE2, where the processor has them. With |portable|
// true, later exponentiations on this thread use the portable code instead,
// so that tests can check both on one machine.
void MontgomeryPortableOnlyForTesting(bool portable);

}  // namespace cardcrypt

#endif
