// Montgomery products with MULX, ADCX and ADOX, for the x86-64 processors
// that have them: the moduli of the common RSA sizes (512-bit primes in
// registers, montgomery_x86_512.cpp; 1024- and 1530-bit keys, 16 and 24
// words, with t in memory, montgomery_x86.cpp). They leave the
// same value as the portable products in montgomery.cpp, and like those they
// read and write the same addresses whatever the values. Their final
// subtraction is kept or dropped by CMOV rather than by the portable masks.
#ifndef CARDCRYPT_RSA_MONTGOMERY_X86_H
#define CARDCRYPT_RSA_MONTGOMERY_X86_H

#include <cstdint>

// The kernels are inline assembly in the syntax of GCC and Clang.
#if defined(__x86_64__) && defined(__GNUC__)
#define CARDCRYPT_MONTGOMERY_ADX 1
#endif

namespace cardcrypt {

// True when this build has the product and squaring kernels with t in
// memory for moduli of |words| 64-bit words.
constexpr bool MontgomeryAdxHasWords(int words) {
#ifdef CARDCRYPT_MONTGOMERY_ADX
  return words == 16 || words == 24;
#else
  return false;
#endif
}

// True when this build has MontgomeryMultiply512Adx for |words| words.
constexpr bool MontgomeryAdxInRegistersHasWords(int words) {
#ifdef CARDCRYPT_MONTGOMERY_ADX
  return words == 8;
#else
  return false;
#endif
}

// True when this build has the kernels and this processor has MULX (BMI2)
// and ADX.
bool MontgomeryAdxAvailable();

// a * b / 2^(64 kN) modulo m, not yet reduced: leaves a value below 2m in
// the low kN + 1 of the kN + 2 words at |t|, for a and b below m and an odd
// m of kN words (kN one that MontgomeryAdxHasWords accepts). |m0inv| is
// -m^-1 mod 2^64.
template <int kN>
void MontgomeryProductAdx(const uint64_t* a, const uint64_t* b, const uint64_t* m, uint64_t m0inv,
                          uint64_t* t);

// a * a / 2^(64 kN) modulo m, as MontgomeryProductAdx, with |t| of 2 kN + 1
// words: the value below 2m is left in its words kN to 2 kN.
template <int kN>
void MontgomerySquareAdx(const uint64_t* a, const uint64_t* m, uint64_t m0inv, uint64_t* t);

// out := t or t - m, for t of kN + 1 words below 2m (the products above):
// the difference always formed and t kept by CMOV where it borrows. |out|
// may not overlap |t|.
template <int kN>
void MontgomerySubtractX86(const uint64_t* t, const uint64_t* m, uint64_t* out);

// a * b / 2^512 modulo m, reduced below m, into the 8 words at |out|, which
// may be |a| or |b|: the product of 8-word moduli with its accumulator in
// registers and the final subtraction kept or dropped by CMOV. |scratch|
// takes 16 words of intermediate values.
void MontgomeryMultiply512Adx(const uint64_t* a, const uint64_t* b, const uint64_t* m,
                              uint64_t m0inv, uint64_t* scratch, uint64_t* out);

}  // namespace cardcrypt

#endif
