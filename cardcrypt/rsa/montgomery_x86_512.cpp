#include "rsa/montgomery_x86.h"

#include <utility>

namespace cardcrypt {

#ifdef CARDCRYPT_MONTGOMERY_ADX
namespace {

// The 512-bit products of RSA-1024's two halves keep their accumulator in
// eight registers: the kernels of montgomery_x86.cpp load and store a word
// of t for each multiplication, which at eight words cost about as much as
// the multiplications themselves. The word x of a row's sum lives in p[x %
// 8], so each row is the same code on a rotated naming of the registers:
// its lowest word is final (stored, or zero after a reduction step) and its
// register takes the new top word.
using Accumulator = uint64_t[8];
// The eight words an operand reads or writes, named to the compiler as
// memory operands: a "memory" clobber would make it keep the accumulator
// in memory too. Unoptimised builds (the sanitizers' Debug) want a register
// for each such operand's address, which the rows have not got to spare, so
// they take the clobber instead.
struct Block {
  uint64_t w[8];
};
inline const Block& Words(const uint64_t* x) { return *reinterpret_cast<const Block*>(x); }
#ifdef __OPTIMIZE__
#define CARDCRYPT_512_WRITES(x) , "=m"(x)
#define CARDCRYPT_512_UPDATES(x) , "+m"(x)
#define CARDCRYPT_512_READS(x) , "m"(x)
#define CARDCRYPT_512_CLOBBERS "cc"
#else
#define CARDCRYPT_512_WRITES(x)
#define CARDCRYPT_512_UPDATES(x)
#define CARDCRYPT_512_READS(x)
#define CARDCRYPT_512_CLOBBERS "cc", "memory"
#endif

// One multiply-add of a row: lo(x_j * rdx) into word j on the carry flag's
// chain, hi into word j + 1 on the overflow flag's.
#define CARDCRYPT_512_STEP(src, j, uj, uk) \
  "mulx 8*" #j "(%[" src                   \
  "]), %[lo], %[hi]\n\t"                   \
  "adcx %[lo], %[" uj                      \
  "]\n\t"                                  \
  "adox %[hi], %[" uk "]\n\t"
// Words 1 to 6 of a row of |src| (words 0 and 7 differ by row kind).
#define CARDCRYPT_512_MIDDLE(src)        \
  CARDCRYPT_512_STEP(src, 1, "u1", "u2") \
  CARDCRYPT_512_STEP(src, 2, "u2", "u3") \
  CARDCRYPT_512_STEP(src, 3, "u3", "u4") \
  CARDCRYPT_512_STEP(src, 4, "u4", "u5") \
  CARDCRYPT_512_STEP(src, 5, "u5", "u6") \
  CARDCRYPT_512_STEP(src, 6, "u6", "u7")
// The top word: its high half goes straight into the register freed by word
// 0, which then takes both chains' carries. It cannot overflow: every
// partial sum of the product and of the reduction fits its words.
#define CARDCRYPT_512_TOP(src) \
  "mulx 56(%[" src             \
  "]), %[lo], %[u0]\n\t"       \
  "adcx %[lo], %[u7]\n\t"      \
  "adcx %[zero], %[u0]\n\t"    \
  "adox %[zero], %[u0]"
#define CARDCRYPT_512_ROTATED(p, k)                                                    \
  [u0] "+r"(p[(k) % 8]), [u1] "+r"(p[(k + 1) % 8]), [u2] "+r"(p[(k + 2) % 8]),         \
      [u3] "+r"(p[(k + 3) % 8]), [u4] "+r"(p[(k + 4) % 8]), [u5] "+r"(p[(k + 5) % 8]), \
      [u6] "+r"(p[(k + 6) % 8]), [u7] "+r"(p[(k + 7) % 8])

// Row 0 of a * b: p := a * b_0, word 0 stored to low[0].
inline void FirstRow(const uint64_t* a, uint64_t b0, uint64_t* low, Accumulator& p) {
  uint64_t lo, zero;
  __asm__ volatile(
      "xorl %k[zero], %k[zero]\n\t"
      "mulx (%[a]), %[u0], %[u1]\n\t"
      "movq %[u0], (%[low])\n\t"
      "mulx 8(%[a]), %[lo], %[u2]\n\t"
      "adcx %[lo], %[u1]\n\t"
      "mulx 16(%[a]), %[lo], %[u3]\n\t"
      "adcx %[lo], %[u2]\n\t"
      "mulx 24(%[a]), %[lo], %[u4]\n\t"
      "adcx %[lo], %[u3]\n\t"
      "mulx 32(%[a]), %[lo], %[u5]\n\t"
      "adcx %[lo], %[u4]\n\t"
      "mulx 40(%[a]), %[lo], %[u6]\n\t"
      "adcx %[lo], %[u5]\n\t"
      "mulx 48(%[a]), %[lo], %[u7]\n\t"
      "adcx %[lo], %[u6]\n\t"
      "mulx 56(%[a]), %[lo], %[u0]\n\t"
      "adcx %[lo], %[u7]\n\t"
      "adcx %[zero], %[u0]"
      : [u0] "=&r"(p[0]), [u1] "=&r"(p[1]), [u2] "=&r"(p[2]), [u3] "=&r"(p[3]), [u4] "=&r"(p[4]),
        [u5] "=&r"(p[5]), [u6] "=&r"(p[6]), [u7] "=&r"(p[7]), [lo] "=&r"(lo), [zero] "=&r"(zero),
        "+d"(b0)CARDCRYPT_512_WRITES(low[0])
      : [a] "r"(a), [low] "r"(low)CARDCRYPT_512_READS(Words(a))
      : CARDCRYPT_512_CLOBBERS);
}

// Row kI of a * b: p += a * b_kI, its lowest word stored to low[kI].
template <int kI>
inline void ProductRow(const uint64_t* a, uint64_t bi, uint64_t* low, Accumulator& p) {
  uint64_t lo, hi, zero;
  __asm__ volatile(
      "xorl %k[zero], %k[zero]\n\t"
      "mulx (%[a]), %[lo], %[hi]\n\t"
      "adcx %[lo], %[u0]\n\t"
      "adox %[hi], %[u1]\n\t"
      "movq %[u0], %c[at](%[low])\n\t" CARDCRYPT_512_MIDDLE("a") CARDCRYPT_512_TOP("a")
      : CARDCRYPT_512_ROTATED(p, kI), [lo] "=&r"(lo), [hi] "=&r"(hi), [zero] "=&r"(zero),
        "+d"(bi)CARDCRYPT_512_WRITES(low[kI])
      : [a] "r"(a), [low] "r"(low), [at] "i"(8 * kI) CARDCRYPT_512_READS(Words(a))
      : CARDCRYPT_512_CLOBBERS);
}

// Reduction step kK: q = word 0 * m0inv, p += q * m, which zeroes word 0.
template <int kK>
inline void ReduceRow(const uint64_t* m, uint64_t m0inv, Accumulator& p) {
  uint64_t lo, hi, zero, q;
  __asm__ volatile(
      "movq %[u0], %%rdx\n\t"
      "imulq %[m0inv], %%rdx\n\t"
      "xorl %k[zero], %k[zero]\n\t"
      "mulx (%[m]), %[lo], %[hi]\n\t"
      "adcx %[lo], %[u0]\n\t"
      "adox %[hi], %[u1]\n\t" CARDCRYPT_512_MIDDLE("m") CARDCRYPT_512_TOP("m")
      : CARDCRYPT_512_ROTATED(p, kK), [lo] "=&r"(lo), [hi] "=&r"(hi), [zero] "=&r"(zero), "=&d"(q)
      : [m] "r"(m), [m0inv] "rm"(m0inv)CARDCRYPT_512_READS(Words(m))
      : CARDCRYPT_512_CLOBBERS);
}

template <int... kI>
inline void ProductRows(const uint64_t* a, const uint64_t* b, uint64_t* low, Accumulator& p,
                        std::integer_sequence<int, kI...>) {
  (ProductRow<kI + 1>(a, b[kI + 1], low, p), ...);
}

template <int... kK>
inline void ReduceRows(const uint64_t* m, uint64_t m0inv, Accumulator& p,
                       std::integer_sequence<int, kK...>) {
  (ReduceRow<kK>(m, m0inv, p), ...);
}

// One instruction of the text.
#define CARDCRYPT_512_LINE(text) text "\n\t"
// |op| from word |at| / 8 of |base| into register |reg|.
#define CARDCRYPT_512_WORD(op, at, base, reg) op " " #at "(%[" base "]), %[" reg "]\n\t"
// |op| from each of the eight words at |base| into the register of the same
// word: |first| for word 0, |rest| for words 1 to 7, so that a carry chain
// runs through them.
#define CARDCRYPT_512_FROM_WORDS(first, rest, base) \
  CARDCRYPT_512_WORD(first, 0, base, "u0")          \
  CARDCRYPT_512_WORD(rest, 8, base, "u1")           \
  CARDCRYPT_512_WORD(rest, 16, base, "u2")          \
  CARDCRYPT_512_WORD(rest, 24, base, "u3")          \
  CARDCRYPT_512_WORD(rest, 32, base, "u4")          \
  CARDCRYPT_512_WORD(rest, 40, base, "u5")          \
  CARDCRYPT_512_WORD(rest, 48, base, "u6")          \
  CARDCRYPT_512_WORD(rest, 56, base, "u7")
// The eight registers stored to the words at |out|.
#define CARDCRYPT_512_STORE(reg, at) "movq %[" reg "], " #at "(%[out])\n\t"
#define CARDCRYPT_512_STORE_TO_OUT \
  CARDCRYPT_512_STORE("u0", 0)     \
  CARDCRYPT_512_STORE("u1", 8)     \
  CARDCRYPT_512_STORE("u2", 16)    \
  CARDCRYPT_512_STORE("u3", 24)    \
  CARDCRYPT_512_STORE("u4", 32)    \
  CARDCRYPT_512_STORE("u5", 40)    \
  CARDCRYPT_512_STORE("u6", 48)    \
  CARDCRYPT_512_STORE("u7", 56)

// out := p + high, less m unless that borrows past the sum's carry: the
// difference is always formed, and CMOV keeps the sum, read back from
// |out|, without a branch. |top| takes the sum's carry; the borrow out of
// it sets CF where the sum is below m.
#define CARDCRYPT_512_ADD_HIGH_AND_REDUCE             \
  CARDCRYPT_512_LINE("xorl %k[top], %k[top]")         \
  CARDCRYPT_512_FROM_WORDS("addq", "adcq", "high")    \
  CARDCRYPT_512_LINE("adcq %[top], %[top]")           \
  CARDCRYPT_512_STORE_TO_OUT                          \
  CARDCRYPT_512_FROM_WORDS("subq", "sbbq", "m")       \
  CARDCRYPT_512_LINE("sbbq $0, %[top]")               \
  CARDCRYPT_512_FROM_WORDS("cmovcq", "cmovcq", "out") \
  CARDCRYPT_512_STORE_TO_OUT

inline void AddHighAndReduce(const uint64_t* high, const uint64_t* m, Accumulator& p,
                             uint64_t* out) {
  uint64_t top;
  __asm__ volatile(CARDCRYPT_512_ADD_HIGH_AND_REDUCE
                   : CARDCRYPT_512_ROTATED(p, 0), [top] "=&r"(top)CARDCRYPT_512_UPDATES(
                                                      *reinterpret_cast<Block*>(out))
                   : [high] "r"(high), [m] "r"(m),
                     [out] "r"(out)CARDCRYPT_512_READS(Words(high)) CARDCRYPT_512_READS(Words(m))
                   : CARDCRYPT_512_CLOBBERS);
}

}  // namespace

void MontgomeryMultiply512Adx(const uint64_t* a, const uint64_t* b, const uint64_t* m,
                              uint64_t m0inv, uint64_t* scratch, uint64_t* out) {
  Accumulator p;
  // a * b: the low eight words go to scratch as the rows finish them, the
  // high eight are left in p.
  FirstRow(a, b[0], scratch, p);
  ProductRows(a, b, scratch, p, std::make_integer_sequence<int, 7>{});
  // The reduction works on the low half; the high half waits in scratch.
  for (int j = 0; j < 8; ++j) {
    const uint64_t high = p[j];
    p[j] = scratch[j];
    scratch[8 + j] = high;
  }
  ReduceRows(m, m0inv, p, std::make_integer_sequence<int, 8>{});
  AddHighAndReduce(scratch + 8, m, p, out);
}

#endif

}  // namespace cardcrypt
