// Montgomery products and squarings of 16, 32 and 48 32-bit words with
// SSE2's PMULUDQ, for the 32-bit x86 builds (i386, 32-bit Windows): the
// moduli of the common RSA sizes (512-bit primes, 1024- and 1530-bit keys).
// There a product's 64 bits go to a 64-bit vector lane instead of two of
// the seven general registers, and a lane takes a product, a word and a
// carry without overflowing, so the carries need no flags: the portable
// columns and a hand-written MUL ran out of registers instead. They leave
// the same value as the portable products in montgomery.cpp, whose final
// subtraction they share, and like those they read and write the same
// addresses whatever the values.
#ifndef CARDCRYPT_RSA_MONTGOMERY_SSE2_H
#define CARDCRYPT_RSA_MONTGOMERY_SSE2_H

#include <cstdint>

#include "platform/x86_intrinsics.h"

// 32-bit x86 only, where MontgomeryWord is 32 bits. The kernels are built
// with the target attribute over the intrinsics platform/x86_intrinsics.h
// offers, so that the library still runs on an i686 without SSE2, which
// takes the portable products; so does a build where that header offers
// none (Clang).
#if defined(PLATFORM_X86_TARGET_INTRINSICS) && defined(__i386__) && !defined(__SIZEOF_INT128__)
#define CARDCRYPT_MONTGOMERY_SSE2 1
#endif

namespace cardcrypt {

// True when this build has kernels for moduli of |words| 32-bit words.
constexpr bool MontgomerySse2HasWords(int words) {
#ifdef CARDCRYPT_MONTGOMERY_SSE2
  return words == 16 || words == 32 || words == 48;
#else
  return false;
#endif
}

// True when this build has the kernels and this processor has SSE2.
bool MontgomerySse2Available();

// a * b / 2^(32 kN) modulo m, not yet reduced: leaves a value below 2m in
// the low kN + 1 words at |t|, for a and b below m and an odd m of kN words
// (kN one that MontgomerySse2HasWords accepts). |m0inv| is -m^-1 mod 2^32.
template <int kN>
void MontgomeryProductSse2(const uint32_t* a, const uint32_t* b, const uint32_t* m, uint32_t m0inv,
                           uint32_t* t);

// a * a / 2^(32 kN) modulo m, as MontgomeryProductSse2, with |t| of 2 kN + 1
// words: the value below 2m is left in its words kN to 2 kN.
template <int kN>
void MontgomerySquareSse2(const uint32_t* a, const uint32_t* m, uint32_t m0inv, uint32_t* t);

}  // namespace cardcrypt

#endif
