// Modular exponentiation by Montgomery multiplication on 64-bit words, for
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
// Moduli of 8, 16 and 24 words take products with MULX and ADX on x86-64
// processors that have them; the results are the same on every path.
#ifndef CARDCRYPT_RSA_MONTGOMERY_H
#define CARDCRYPT_RSA_MONTGOMERY_H

#include <cstdint>

#include "cardcrypt/rsa/bignum.h"

namespace cardcrypt {

// The largest modulus: R^2 mod m is formed as a CBigNum square, which must
// fit, so half a CBigNum (1530 bits, the library's RSA limit) in 24 words.
constexpr int kMontgomeryMaxBits = CBigNum::kMaxBits / 2;
constexpr int kMontgomeryMaxWords = (kMontgomeryMaxBits + 63) / 64;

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
