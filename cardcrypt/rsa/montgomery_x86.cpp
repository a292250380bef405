#include "rsa/montgomery_x86.h"

#include <cstring>
#include <utility>

#include "platform/cpu_features.h"

namespace cardcrypt {

#ifdef CARDCRYPT_MONTGOMERY_ADX
namespace {

// One step i of a Montgomery product with MULX, ADCX and ADOX, for moduli of
// 16 or 24 words: t += a * b_i, then q = t_0 * m0inv and t = (t + q *
// m) / 2^64. Each row adds the low halves of its products on the carry
// flag's chain and the high halves on the overflow flag's, so the two run
// side by side at about one product a cycle, where the portable columns
// wait on one three-word accumulator. |t| has n + 2 words. Words go in
// pairs, so that the high halves alternate between r9 and r10 without a
// copy: word 0, the pairs from the odd words of kPairs ("1,3,...,n-3"),
// then word n-1.
#define CARDCRYPT_PAIRS_16 "1,3,5,7,9,11,13"
#define CARDCRYPT_PAIRS_24 CARDCRYPT_PAIRS_16 ",15,17,19,21"
// Row |src| * rdx added into t from word 0; each sum is stored |shift|
// bytes below its word (8: the row also divides by 2^64, and word 0's sum,
// zero, is not stored: |store0| is empty).
#define CARDCRYPT_ADX_ROW(src, shift, store0, kPairs) \
  "xorl %%eax, %%eax\n\t" /* rax = 0, CF = OF = 0 */  \
  "mulx (%[" src                                      \
  "]), %%r8, %%r10\n\t"                               \
  "adcx (%[t]), %%r8\n\t" store0 ".irp j," kPairs     \
  "\n\t"                                              \
  "mulx 8*\\j(%[" src                                 \
  "]), %%r8, %%r9\n\t"                                \
  "adcx 8*\\j(%[t]), %%r8\n\t"                        \
  "adox %%r10, %%r8\n\t"                              \
  "movq %%r8, 8*\\j-" shift                           \
  "(%[t])\n\t"                                        \
  "mulx 8*\\j+8(%[" src                               \
  "]), %%r11, %%r10\n\t"                              \
  "adcx 8*\\j+8(%[t]), %%r11\n\t"                     \
  "adox %%r9, %%r11\n\t"                              \
  "movq %%r11, 8*\\j+8-" shift                        \
  "(%[t])\n\t"                                        \
  ".endr\n\t"                                         \
  "mulx %c[last](%[" src                              \
  "]), %%r8, %%r9\n\t"                                \
  "adcx %c[last](%[t]), %%r8\n\t"                     \
  "adox %%r10, %%r8\n\t"                              \
  "movq %%r8, %c[last]-" shift                        \
  "(%[t])\n\t"                                        \
  "movq %c[n0](%[t]), %%r8\n\t"                       \
  "adcx %%r9, %%r8\n\t"                               \
  "adox %%rax, %%r8\n\t"                              \
  "movq %%r8, %c[n0]-" shift                          \
  "(%[t])\n\t"                                        \
  "movq %c[n1](%[t]), %%r8\n\t"                       \
  "adcx %%rax, %%r8\n\t"                              \
  "adox %%rax, %%r8\n\t"                              \
  "movq %%r8, %c[n1]-" shift "(%[t])\n\t"
#define CARDCRYPT_ADX_STEP(kPairs)                                                                 \
  __asm__ volatile(CARDCRYPT_ADX_ROW("a", "0", "movq %%r8, (%[t])\n\t", kPairs) /* t += a * b_i */ \
                   "movq (%[t]), %%rdx\n\t"                                                        \
                   "imulq %[m0inv], %%rdx\n\t"             /* q */                                 \
                   CARDCRYPT_ADX_ROW("m", "8", "", kPairs) /* t = (t + q * m) / 2^64 */            \
                   "movq %%rax, %c[n1](%[t])"                                                      \
                   : "+d"(bi)                                                                      \
                   : [a] "r"(a), [m] "r"(m), [t] "r"(t), [m0inv] "r"(m0inv),                       \
                     [last] "i"(8 * kN - 8), [n0] "i"(8 * kN), [n1] "i"(8 * kN + 8)                \
                   : "rax", "r8", "r9", "r10", "r11", "cc", "memory")

// Squaring in three passes over a 2n + 1-word |t|, zero on entry. The
// assembler's .rept walks the words, with a .set counter for the offsets.
//
// Row i of the products below the diagonal: t[2i+1 .. i+n] += a[i] *
// a[i+1 .. n-1]. Word i+n is still zero: the row's last high half and
// both carries go there.
template <int kN, int kI>
inline void SquareRow(const uint64_t* a, uint64_t* t) {
  uint64_t ai = a[kI];
  __asm__ volatile(
      "xorl %%eax, %%eax\n\t"
      ".set .Lsq_j, %c[i] + 1\n\t"
      "mulx 8*.Lsq_j(%[a]), %%r8, %%r10\n\t"
      "adcx 8*(%c[i] + .Lsq_j)(%[t]), %%r8\n\t"
      "movq %%r8, 8*(%c[i] + .Lsq_j)(%[t])\n\t"
      ".rept %c[more]\n\t"
      ".set .Lsq_j, .Lsq_j + 1\n\t"
      "mulx 8*.Lsq_j(%[a]), %%r8, %%r9\n\t"
      "adcx 8*(%c[i] + .Lsq_j)(%[t]), %%r8\n\t"
      "adox %%r10, %%r8\n\t"
      "movq %%r8, 8*(%c[i] + .Lsq_j)(%[t])\n\t"
      "movq %%r9, %%r10\n\t"
      ".endr\n\t"
      "adcx %%rax, %%r10\n\t"
      "adox %%rax, %%r10\n\t"
      "movq %%r10, %c[top](%[t])"
      : "+d"(ai)
      : [a] "r"(a), [t] "r"(t), [i] "i"(kI), [more] "i"(kN - 2 - kI), [top] "i"(8 * (kI + kN))
      : "rax", "r8", "r9", "r10", "cc", "memory");
}

// Out of line, as GCC 12 chose to compile it beside the rest of the
// exponentiation: inlined into MontgomerySquareAdx (the rows of 24 words are
// about 9 KiB of straight code), a 1530-bit exponentiation took about 880 us
// instead of about 800 on an EPYC core.
template <int kN, int... kI>
__attribute__((noinline)) void SquareRows(const uint64_t* a, uint64_t* t,
                                          std::integer_sequence<int, kI...>) {
  (SquareRow<kN, kI>(a, t), ...);
}

// t := 2t + the squares a[i]^2 at words 2i, 2i+1: doubling on the carry
// flag's chain, the squares on the overflow flag's.
template <int kN>
inline void SquareDiagonal(const uint64_t* a, uint64_t* t) {
  __asm__ volatile(
      "xorl %%eax, %%eax\n\t"
      ".set .Lsq_i, 0\n\t"
      ".rept %c[n]\n\t"
      "movq 8*.Lsq_i(%[a]), %%rdx\n\t"
      "mulx %%rdx, %%r8, %%r9\n\t"
      "movq 16*.Lsq_i(%[t]), %%r10\n\t"
      "adcx %%r10, %%r10\n\t"
      "adox %%r8, %%r10\n\t"
      "movq %%r10, 16*.Lsq_i(%[t])\n\t"
      "movq 16*.Lsq_i+8(%[t]), %%r11\n\t"
      "adcx %%r11, %%r11\n\t"
      "adox %%r9, %%r11\n\t"
      "movq %%r11, 16*.Lsq_i+8(%[t])\n\t"
      ".set .Lsq_i, .Lsq_i + 1\n\t"
      ".endr"
      :
      : [a] "r"(a), [t] "r"(t), [n] "i"(kN)
      : "rax", "rdx", "r8", "r9", "r10", "r11", "cc", "memory");
}

// One reduction row on |t| = the product from word i on: q = t[0] * m0inv,
// t[0 .. n-1] += q * m (word 0 becomes zero), and word n takes the high
// half, both carries and |carry|, the previous row's carry out of its word
// n; the new carry out is left in |carry|.
template <int kN>
inline void ReduceRow(const uint64_t* m, uint64_t m0inv, uint64_t* t, uint64_t& carry) {
  __asm__ volatile(
      "movq (%[t]), %%rdx\n\t"
      "imulq %[m0inv], %%rdx\n\t"
      "xorl %%eax, %%eax\n\t"
      "mulx (%[m]), %%r8, %%r10\n\t"
      "adcx (%[t]), %%r8\n\t"
      ".set .Lsq_j, 0\n\t"
      ".rept %c[more]\n\t"
      ".set .Lsq_j, .Lsq_j + 1\n\t"
      "mulx 8*.Lsq_j(%[m]), %%r8, %%r9\n\t"
      "adcx 8*.Lsq_j(%[t]), %%r8\n\t"
      "adox %%r10, %%r8\n\t"
      "movq %%r8, 8*.Lsq_j(%[t])\n\t"
      "movq %%r9, %%r10\n\t"
      ".endr\n\t"
      "movq %c[top](%[t]), %%r8\n\t"
      "adcx %%r10, %%r8\n\t"
      "adox %%rax, %%r8\n\t"
      "movl $0, %%r9d\n\t"
      "adcx %%rax, %%r9\n\t"
      "adox %%rax, %%r9\n\t"
      "addq %[carry], %%r8\n\t"
      "adcq %%rax, %%r9\n\t"
      "movq %%r8, %c[top](%[t])\n\t"
      "movq %%r9, %[carry]"
      : [carry] "+r"(carry)
      : [m] "r"(m), [t] "r"(t), [m0inv] "r"(m0inv), [more] "i"(kN - 1), [top] "i"(8 * kN)
      : "rax", "rdx", "r8", "r9", "r10", "cc", "memory");
}

}  // namespace

bool MontgomeryAdxAvailable() {
  const platform::CpuFeatureSet& cpu = platform::CpuFeatures();
  return cpu.bmi2 && cpu.adx;
}

template <int kN>
void MontgomeryProductAdx(const uint64_t* a, const uint64_t* b, const uint64_t* m, uint64_t m0inv,
                          uint64_t* t) {
  std::memset(t, 0, sizeof(uint64_t) * (kN + 2));
  for (int i = 0; i < kN; ++i) {
    uint64_t bi = b[i];
    if constexpr (kN == 16) {
      CARDCRYPT_ADX_STEP(CARDCRYPT_PAIRS_16);
    } else {
      CARDCRYPT_ADX_STEP(CARDCRYPT_PAIRS_24);
    }
  }
}

// a * a in full (the products below the diagonal once, doubled, plus the
// squares), then n reduction rows: about three quarters of a product's
// multiplications.
template <int kN>
void MontgomerySquareAdx(const uint64_t* a, const uint64_t* m, uint64_t m0inv, uint64_t* t) {
  std::memset(t, 0, sizeof(uint64_t) * (2 * kN + 1));
  SquareRows<kN>(a, t, std::make_integer_sequence<int, kN - 1>{});
  SquareDiagonal<kN>(a, t);
  uint64_t carry = 0;
  for (int i = 0; i < kN; ++i) ReduceRow<kN>(m, m0inv, t + i, carry);
  t[2 * kN] = carry;
}

// Two passes over memory with one register: t - m into |out| on the borrow
// chain, then each word of t put back by CMOV where the difference borrowed
// past t's top word. GCC's code for the portable subtraction kept each
// borrow in a 128-bit temporary on the stack and took about a sixth of a
// 1024-bit exponentiation.
template <int kN>
void MontgomerySubtractX86(const uint64_t* t, const uint64_t* m, uint64_t* out) {
  __asm__ volatile(
      "movq (%[t]), %%rax\n\t"
      "subq (%[m]), %%rax\n\t"
      "movq %%rax, (%[out])\n\t"
      ".set .Lsub_j, 8\n\t"
      ".rept %c[more]\n\t"
      "movq .Lsub_j(%[t]), %%rax\n\t"
      "sbbq .Lsub_j(%[m]), %%rax\n\t"
      "movq %%rax, .Lsub_j(%[out])\n\t"
      ".set .Lsub_j, .Lsub_j + 8\n\t"
      ".endr\n\t"
      "movq %c[top](%[t]), %%rax\n\t"
      "sbbq $0, %%rax\n\t"  // CF: t is below m
      ".set .Lsub_j, 0\n\t"
      ".rept %c[n]\n\t"
      "movq .Lsub_j(%[out]), %%rax\n\t"
      "cmovcq .Lsub_j(%[t]), %%rax\n\t"
      "movq %%rax, .Lsub_j(%[out])\n\t"
      ".set .Lsub_j, .Lsub_j + 8\n\t"
      ".endr"
      :
      : [t] "r"(t), [m] "r"(m), [out] "r"(out), [n] "i"(kN), [more] "i"(kN - 1), [top] "i"(8 * kN)
      : "rax", "cc", "memory");
}

template void MontgomerySubtractX86<16>(const uint64_t*, const uint64_t*, uint64_t*);
template void MontgomerySubtractX86<24>(const uint64_t*, const uint64_t*, uint64_t*);
template void MontgomeryProductAdx<16>(const uint64_t*, const uint64_t*, const uint64_t*, uint64_t,
                                       uint64_t*);
template void MontgomeryProductAdx<24>(const uint64_t*, const uint64_t*, const uint64_t*, uint64_t,
                                       uint64_t*);
template void MontgomerySquareAdx<16>(const uint64_t*, const uint64_t*, uint64_t, uint64_t*);
template void MontgomerySquareAdx<24>(const uint64_t*, const uint64_t*, uint64_t, uint64_t*);

#else

bool MontgomeryAdxAvailable() { return false; }

#endif

}  // namespace cardcrypt
