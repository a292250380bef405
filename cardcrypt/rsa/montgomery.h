// Modular exponentiation by Montgomery multiplication on machine words, for
// the odd moduli of RSA. CBigNum stays the library's number type; values are
// converted to words at the start of an exponentiation and back at its end.
//
// The exponentiation is built for private exponents: it uses a fixed window,
// multiplies once per window whatever the window's bits (a zero window
// multiplies by one), reads every entry of its table for each multiplication
// and keeps the entry it wants with a mask, and ends each multiplication
// with a subtraction that is always computed and kept or dropped by a mask.
// So the sequence of operations and of memory addresses depends only on the
// byte length of the exponent's value and the word length of the modulus,
// never on the bits of either. (The conversions from and to CBigNum, and CBigNum's own
// arithmetic, are not constant-time.)
//
// Words are 64 bits where the compiler has a 128-bit product type, and 32
// bits elsewhere (i386, 32-bit Windows), whose processors multiply 32 by 32
// bits into 64 directly: four such products emulating one 64-bit product
// would be the slow way. Moduli of 8, 16 and 24 64-bit words take products
// with MULX and ADX on x86-64 processors that have them (those of 8 words,
// the primes of 1024-bit keys, with the sum held in registers), and those
// of 16, 32 and 48 32-bit words SSE2's PMULUDQ on 32-bit x86 processors
// that have it (GCC builds); the results are the same on every path and
// every word size.
#ifndef CARDCRYPT_RSA_MONTGOMERY_H
#define CARDCRYPT_RSA_MONTGOMERY_H

#include <cstdint>

#include "rsa/bignum.h"

namespace cardcrypt {

// The largest modulus: R^2 mod m is formed as a CBigNum square, which must
// fit, so half a CBigNum (1530 bits, the library's RSA limit) in 24 words.
constexpr int kMontgomeryMaxBits = CBigNum::kMaxBits / 2;
#ifdef __SIZEOF_INT128__
using MontgomeryWord = uint64_t;
#else
using MontgomeryWord = uint32_t;
#endif
constexpr int kMontgomeryWordBits = 8 * sizeof(MontgomeryWord);
constexpr int kMontgomeryMaxWords =
    (kMontgomeryMaxBits + kMontgomeryWordBits - 1) / kMontgomeryWordBits;

// base^exponent mod modulus for an odd |modulus| above 1 of at most
// kMontgomeryMaxBits bits. |base| may be any CBigNum (it is reduced first).
// Returns false, computing nothing, for any other modulus.
bool MontgomeryPowMod(const CBigNum& base, const CBigNum& exponent, const CBigNum& modulus,
                      CBigNum* result);

// The same with the exponent given as |length| big-endian bytes, which may
// hold more bits than a CBigNum. Exponents of one byte length do the same
// work.
bool MontgomeryPowMod(const CBigNum& base, const uint8_t* exponent, int length,
                      const CBigNum& modulus, CBigNum* result);

}  // namespace cardcrypt

#endif
