#include "cardcrypt/rsa/montgomery.h"

#include <cstring>
#include <utility>

#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

using u128 = unsigned __int128;

// (c2 c1 c0) += x * y. On x86-64 one MUL and a chain of three ADD/ADC: GCC
// keeps the 128-bit product of the portable form in memory, which costs the
// exponentiation about half its speed.
#if defined(__x86_64__) && defined(__GNUC__)
inline void MulAdd(uint64_t x, uint64_t y, uint64_t& c0, uint64_t& c1, uint64_t& c2) {
  uint64_t high;
  __asm__(
      "mulq %[y]\n\t"
      "addq %%rax, %[c0]\n\t"
      "adcq %%rdx, %[c1]\n\t"
      "adcq $0, %[c2]"
      : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), "+a"(x), "=d"(high)
      : [y] "rm"(y)
      : "cc");
}
#else
// The high word of a product is at most 2^64 - 2, so adding the low word's
// carry to it cannot overflow.
inline void MulAdd(uint64_t x, uint64_t y, uint64_t& c0, uint64_t& c1, uint64_t& c2) {
  const u128 p = u128(x) * y;
  const uint64_t lo = uint64_t(p);
  uint64_t hi = uint64_t(p >> 64);
  c0 += lo;
  hi += c0 < lo;
  c1 += hi;
  c2 += c1 < hi;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define CARDCRYPT_MONTGOMERY_ADX 1
#include <cpuid.h>
// One step i of a Montgomery product with MULX, ADCX and ADOX, for moduli of
// 8, 16 or 24 words: t += a * b_i, then q = t_0 * m0inv and t = (t + q *
// m) / 2^64. Each row adds the low halves of its products on the carry
// flag's chain and the high halves on the overflow flag's, so the two run
// side by side at about one product a cycle, where the portable columns
// wait on one three-word accumulator. |t| has n + 2 words. Words go in
// pairs, so that the high halves alternate between r9 and r10 without a
// copy: word 0, the pairs from the odd words of kPairs ("1,3,...,n-3"),
// then word n-1.
#define CARDCRYPT_PAIRS_8 "1,3,5"
#define CARDCRYPT_PAIRS_16 CARDCRYPT_PAIRS_8 ",7,9,11,13"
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

// CPUID leaf 7, EBX bits 8 (BMI2, for MULX) and 19 (ADX); Clang 14's
// __builtin_cpu_supports knows no "adx".
bool HasMulxAdx() {
  static const bool has = [] {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx >> 8 & 1) != 0 && (ebx >> 19 & 1) != 0;
  }();
  return has;
}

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

template <int kN, int... kI>
inline void SquareRows(const uint64_t* a, uint64_t* t, std::integer_sequence<int, kI...>) {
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
#endif

thread_local bool tPortableOnly = false;

// Bits per window of the exponentiation: 2^5 table entries, one product per
// five squarings. Four or six cost more at 1024 to 1530 bits.
constexpr int kWindowBits = 5;
constexpr int kTableSize = 1 << kWindowBits;

thread_local MontgomeryTrace tTrace;

// Counted in the exponentiation's own frame and published once at its end:
// a thread_local in a shared library costs a call on every access.
void Note(MontgomeryTrace* trace, uint64_t event) {
  trace->sequenceHash = trace->sequenceHash * 1099511628211ull ^ event;
}

struct Words {
  uint64_t w[kMontgomeryMaxWords] = {};
};

// The low |n| words of |x| (a value below 2^(64n)).
void ToWords(const CBigNum& x, int n, uint64_t* out) {
  std::memset(out, 0, sizeof(uint64_t) * n);
  for (int i = 0; i < x.LimbCount(); ++i) {
    const int bit = i * CBigNum::kLimbBits;
    const uint64_t limb = x.Limb(i);
    if (bit / 64 >= n) break;
    out[bit / 64] |= limb << (bit % 64);
    if (bit % 64 > 64 - CBigNum::kLimbBits && bit / 64 + 1 < n) {
      out[bit / 64 + 1] |= limb >> (64 - bit % 64);
    }
  }
}

void FromWords(const uint64_t* w, int n, CBigNum* out) {
  uint8_t bytes[8 * kMontgomeryMaxWords];
  for (int i = 0; i < n; ++i) {
    for (int b = 0; b < 8; ++b) bytes[8 * (n - 1 - i) + (7 - b)] = uint8_t(w[i] >> (8 * b));
  }
  out->FromBytes(bytes, 8 * n);
  platform::SecureZero(bytes, sizeof bytes);
}

// Arithmetic modulo m in Montgomery form. kN is the word count of m when
// it is known at compile time (the common RSA sizes), so that the loops
// unroll into straight code; 0 takes it from m.
template <int kN>
class Montgomery {
 public:
  // |m| odd, above 1, of kN words when kN is not 0.
  explicit Montgomery(const CBigNum& m) : n_(kN ? kN : (m.BitLength() + 63) / 64) {
    ToWords(m, n_, m_.w);
    // -m^-1 mod 2^64 by Newton's iteration: each step doubles the correct
    // low bits, from the three that an odd m already gives.
    uint64_t inv = m_.w[0];
    for (int i = 0; i < 6; ++i) inv *= 2 - m_.w[0] * inv;
    m0inv_ = 0 - inv;
    // R mod m, R = 2^(64n): m's top bit doubled up to bit 64n.
    const int bits = m.BitLength();
    one_.w[(bits - 1) / 64] = uint64_t{1} << ((bits - 1) % 64);
    for (int i = bits - 1; i < 64 * n_; ++i) Double(one_.w);
    // R^2 mod m is the Montgomery form of R = 2^(64n): from the form of 2
    // (2R mod m), square and double along the bits of 64n. A CBigNum
    // division of the 128n-bit R^2 by m took a tenth of an exponentiation.
    uint64_t two[kMontgomeryMaxWords];
    std::memcpy(two, one_.w, sizeof two);
    Double(two);
    std::memcpy(r2_.w, two, sizeof two);
    const int exponent = 64 * n_;
    int top = 31 - __builtin_clz(uint32_t(exponent));
    for (int b = top - 1; b >= 0; --b) {
      Square(r2_.w, r2_.w);
      if ((exponent >> b) & 1) Double(r2_.w);
    }
    platform::SecureZero(two, sizeof two);
    products_ = 0;  // the trace counts the caller's products, not R^2's
  }

  // The modulus may be a secret (a prime candidate of key generation).
  ~Montgomery() {
    platform::SecureZero(&m_, sizeof m_);
    platform::SecureZero(&one_, sizeof one_);
    platform::SecureZero(&r2_, sizeof r2_);
    platform::SecureZero(&scratch_, sizeof scratch_);
  }
  Montgomery(const Montgomery&) = delete;
  Montgomery& operator=(const Montgomery&) = delete;

  int words() const { return kN ? kN : n_; }
  const uint64_t* one() const { return one_.w; }
  // Products and squarings since construction, the constructor's own not
  // counted.
  uint64_t products() const { return products_; }

  // out := a * b / R mod m, for a, b below m. |out| may be |a| or |b|.
  // Finely integrated product scanning: column by column, the products of
  // a and b and those of q and m that fall in the column go into a
  // three-word accumulator held in registers, the low n columns choosing q
  // so that they vanish; then one subtraction kept or dropped by a mask.
  void Multiply(const uint64_t* a, const uint64_t* b, uint64_t* out) const {
    Product</*kSquare=*/false>(a, b, out);
  }

  // out := a * a / R mod m: as Multiply, but each column's products a[j] *
  // a[i - j] come in equal pairs, so half of them are formed and doubled.
  void Square(const uint64_t* a, uint64_t* out) const {
#ifdef CARDCRYPT_MONTGOMERY_ADX
    if constexpr (kN == 8 || kN == 16 || kN == 24) {
      if (adx_) {
        ++products_;
        return SquareAdx(a, out);
      }
    }
#endif
    Product</*kSquare=*/true>(a, a, out);
  }

  void ToMontgomery(const uint64_t* x, uint64_t* out) const { Multiply(x, r2_.w, out); }

  void FromMontgomery(const uint64_t* x, uint64_t* out) const {
    uint64_t unit[kMontgomeryMaxWords] = {1};
    Multiply(x, unit, out);
  }

 private:
  // Column i's products of a and b into (c2 c1 c0): a[j] * b[i - j] for j
  // from |from| to |to|.
  template <bool kSquare>
  static void Column(const uint64_t* a, const uint64_t* b, int i, int from, int to, uint64_t& c0,
                     uint64_t& c1, uint64_t& c2) {
    if (!kSquare) {
      for (int j = from; j <= to; ++j) MulAdd(a[j], b[i - j], c0, c1, c2);
      return;
    }
    uint64_t s0 = 0, s1 = 0, s2 = 0;
    int j = from;
    for (; j < i - j; ++j) MulAdd(a[j], a[i - j], s0, s1, s2);
    // Twice the pairs: below n * 2^129, so three words hold it.
    s2 = s2 << 1 | s1 >> 63;
    s1 = s1 << 1 | s0 >> 63;
    s0 <<= 1;
    if (j == i - j && j <= to) MulAdd(a[j], a[j], s0, s1, s2);
    AddTo(s0, s1, s2, c0, c1, c2);
  }

  static void AddTo(uint64_t s0, uint64_t s1, uint64_t s2, uint64_t& c0, uint64_t& c1,
                    uint64_t& c2) {
    const u128 low = u128(c0) + s0;
    c0 = uint64_t(low);
    const u128 mid = u128(c1) + s1 + uint64_t(low >> 64);
    c1 = uint64_t(mid);
    c2 += s2 + uint64_t(mid >> 64);
  }

  template <bool kSquare>
  void Product(const uint64_t* a, const uint64_t* b, uint64_t* out) const {
    ++products_;
#ifdef CARDCRYPT_MONTGOMERY_ADX
    if constexpr (kN == 8 || kN == 16 || kN == 24) {
      if (adx_) return ProductAdx(a, b, out);
    }
#endif
    const int n = words();
    const uint64_t* m = m_.w;
    uint64_t* q = scratch_.q;
    uint64_t* t = scratch_.t;
    uint64_t c0 = 0, c1 = 0, c2 = 0;
    for (int i = 0; i < n; ++i) {
      Column<kSquare>(a, b, i, 0, i, c0, c1, c2);
      for (int j = 0; j < i; ++j) MulAdd(q[j], m[i - j], c0, c1, c2);
      q[i] = c0 * m0inv_;
      MulAdd(q[i], m[0], c0, c1, c2);  // the column's low word becomes zero
      c0 = c1;
      c1 = c2;
      c2 = 0;
    }
    for (int i = n; i < 2 * n; ++i) {
      Column<kSquare>(a, b, i, i - n + 1, n - 1, c0, c1, c2);
      for (int j = i - n + 1; j < n; ++j) MulAdd(q[j], m[i - j], c0, c1, c2);
      t[i - n] = c0;
      c0 = c1;
      c1 = c2;
      c2 = 0;
    }
    t[n] = c0;
    Reduce(t, out);
  }

#ifdef CARDCRYPT_MONTGOMERY_ADX
  void ProductAdx(const uint64_t* a, const uint64_t* b, uint64_t* out) const {
    const uint64_t* m = m_.w;
    const uint64_t m0inv = m0inv_;
    uint64_t* t = scratch_.t;
    std::memset(t, 0, sizeof(uint64_t) * (kN + 2));
    for (int i = 0; i < kN; ++i) {
      uint64_t bi = b[i];
      if constexpr (kN == 8) {
        CARDCRYPT_ADX_STEP(CARDCRYPT_PAIRS_8);
      } else if constexpr (kN == 16) {
        CARDCRYPT_ADX_STEP(CARDCRYPT_PAIRS_16);
      } else {
        CARDCRYPT_ADX_STEP(CARDCRYPT_PAIRS_24);
      }
    }
    Reduce(t, out);
  }
#endif

#ifdef CARDCRYPT_MONTGOMERY_ADX
  // a * a in full (the products below the diagonal once, doubled, plus the
  // squares), then n reduction rows: about three quarters of a product's
  // multiplications.
  void SquareAdx(const uint64_t* a, uint64_t* out) const {
    uint64_t* t = scratch_.square;
    std::memset(t, 0, sizeof(uint64_t) * (2 * kN + 1));
    SquareRows<kN>(a, t, std::make_integer_sequence<int, kN - 1>{});
    SquareDiagonal<kN>(a, t);
    uint64_t carry = 0;
    for (int i = 0; i < kN; ++i) ReduceRow<kN>(m_.w, m0inv_, t + i, carry);
    t[2 * kN] = carry;
    Reduce(t + kN, out);
  }
#endif

  // out := t or t - m, t of n + 1 words below 2m: keep t - m unless it
  // borrowed past t's top word.
  void Reduce(const uint64_t* t, uint64_t* out) const {
    const int n = words();
    const uint64_t* m = m_.w;
    uint64_t* d = scratch_.d;
    uint64_t borrow = 0;
    for (int j = 0; j < n; ++j) {
      const u128 diff = u128(t[j]) - m[j] - borrow;
      d[j] = uint64_t(diff);
      borrow = uint64_t(diff >> 64) & 1;
    }
    const uint64_t keepT = 0 - uint64_t(borrow > t[n]);  // all ones: t < m
    for (int j = 0; j < n; ++j) out[j] = (t[j] & keepT) | (d[j] & ~keepT);
  }

  // x := 2x mod m, for x below m: the shifted value, less m unless that
  // borrows past the bit shifted out.
  void Double(uint64_t* x) const {
    const int n = words();
    uint64_t* t = scratch_.t;
    uint64_t carry = 0;
    for (int j = 0; j < n; ++j) {
      t[j] = x[j] << 1 | carry;
      carry = x[j] >> 63;
    }
    t[n] = carry;
    Reduce(t, x);
  }

  int n_;
  Words m_, one_, r2_;
  uint64_t m0inv_;
  // The products' work areas, kept for the life of the object and wiped
  // once by the destructor rather than after every product.
  struct Scratch {
    uint64_t t[kMontgomeryMaxWords + 2];
    uint64_t square[2 * kMontgomeryMaxWords + 1];
    uint64_t q[kMontgomeryMaxWords];
    uint64_t d[kMontgomeryMaxWords];
  };
  mutable Scratch scratch_ = {};
  mutable uint64_t products_ = 0;
#ifdef CARDCRYPT_MONTGOMERY_ADX
  // Chosen once: the test switch is a thread_local, which costs a call to
  // read from a shared library.
  const bool adx_ = !tPortableOnly && HasMulxAdx();
#endif
};

// table[index] into |out|, reading every entry and keeping one by a mask.
void Select(const uint64_t (*table)[kMontgomeryMaxWords], int n, uint32_t index, uint64_t* out,
            MontgomeryTrace* trace) {
  std::memset(out, 0, sizeof(uint64_t) * n);
  for (uint32_t e = 0; e < kTableSize; ++e) {
    ++trace->tableReads;
    const uint64_t mask = 0 - uint64_t(((e ^ index) - 1) >> 31 & 1);  // e == index
    for (int j = 0; j < n; ++j) out[j] |= table[e][j] & mask;
  }
}

// An exponent as big-endian bytes; bits past its end read as 0.
struct Exponent {
  const uint8_t* bytes;
  int length;
  int bits() const { return 8 * length; }
  uint32_t Bit(int i) const {
    return i < bits() ? (bytes[length - 1 - (i >> 3)] >> (i & 7)) & 1 : 0;
  }
};

// The |kWindowBits| exponent bits from bit |low| up, as a number.
uint32_t Window(const Exponent& exponent, int low) {
  uint32_t v = 0;
  for (int b = kWindowBits - 1; b >= 0; --b) v = v << 1 | exponent.Bit(low + b);
  return v;
}

template <int kN>
void PowModWords(const Montgomery<kN>& mont, const CBigNum& base, const Exponent& exponent,
                 const CBigNum& modulus, CBigNum* result) {
  const int n = mont.words();
  MontgomeryTrace trace;

  // table[i] = base^i in Montgomery form.
  uint64_t table[kTableSize][kMontgomeryMaxWords];
  uint64_t x[kMontgomeryMaxWords], acc[kMontgomeryMaxWords], pick[kMontgomeryMaxWords];
  ToWords(base % modulus, n, x);
  std::memcpy(table[0], mont.one(), sizeof(uint64_t) * n);
  mont.ToMontgomery(x, table[1]);
  for (int i = 2; i < kTableSize; ++i) mont.Multiply(table[i - 1], table[1], table[i]);

  // Windows from the top: five squarings, then one product by the table
  // entry of the window, zero windows included.
  const int windows = (exponent.bits() + kWindowBits - 1) / kWindowBits;
  std::memcpy(acc, mont.one(), sizeof(uint64_t) * n);
  for (int w = windows - 1; w >= 0; --w) {
    for (int s = 0; s < kWindowBits; ++s) {
      Note(&trace, 1);
      mont.Square(acc, acc);
    }
    Note(&trace, 2);
    Select(table, n, Window(exponent, w * kWindowBits), pick, &trace);
    Note(&trace, 3);
    mont.Multiply(acc, pick, acc);
  }
  mont.FromMontgomery(acc, x);
  FromWords(x, n, result);
  trace.multiplications = mont.products();
  tTrace = trace;

  platform::SecureZero(table, sizeof table);
  platform::SecureZero(acc, sizeof acc);
  platform::SecureZero(pick, sizeof pick);
  platform::SecureZero(x, sizeof x);
}

}  // namespace

const MontgomeryTrace& LastMontgomeryTrace() { return tTrace; }

void MontgomeryPortableOnlyForTesting(bool portable) { tPortableOnly = portable; }

bool MontgomeryPowMod(const CBigNum& base, const uint8_t* exponentBytes, int length,
                      const CBigNum& modulus, CBigNum* result) {
  const int bits = modulus.BitLength();
  if (!modulus.TestBit(0) || bits < 2 || bits > kMontgomeryMaxBits) return false;
  tTrace = MontgomeryTrace{};
  const Exponent exponent{exponentBytes, length > 0 ? length : 0};
  // 512-bit primes of 1024-bit keys, 1024- and 1530-bit moduli.
  switch ((bits + 63) / 64) {
    case 8:
      PowModWords(Montgomery<8>(modulus), base, exponent, modulus, result);
      break;
    case 16:
      PowModWords(Montgomery<16>(modulus), base, exponent, modulus, result);
      break;
    case 24:
      PowModWords(Montgomery<24>(modulus), base, exponent, modulus, result);
      break;
    default:
      PowModWords(Montgomery<0>(modulus), base, exponent, modulus, result);
  }
  return true;
}

bool MontgomeryPowMod(const CBigNum& base, const CBigNum& exponent, const CBigNum& modulus,
                      CBigNum* result) {
  // Big-endian bytes of the exponent, as many as its bit length needs.
  uint8_t bytes[CBigNum::kMaxBits / 8 + 1] = {};
  const int length = (exponent.BitLength() + 7) / 8;
  for (int i = 0; i < exponent.BitLength(); ++i) {
    bytes[length - 1 - i / 8] |= uint8_t(exponent.TestBit(i) << (i % 8));
  }
  const bool done = MontgomeryPowMod(base, bytes, length, modulus, result);
  platform::SecureZero(bytes, sizeof bytes);
  return done;
}

}  // namespace cardcrypt
