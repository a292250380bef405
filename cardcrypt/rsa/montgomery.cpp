#include "rsa/montgomery.h"

#include <cstring>
#include <type_traits>

#include "rsa/montgomery_sse2.h"
#include "rsa/montgomery_testing.h"
#include "rsa/montgomery_x86.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

using Word = MontgomeryWord;
constexpr int kWordBits = kMontgomeryWordBits;
// Twice a word: a product, or a sum with its carry.
#ifdef __SIZEOF_INT128__
using DWord = unsigned __int128;
#else
using DWord = uint64_t;
#endif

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
// The high word of a product is at most 2^w - 2, so adding the low word's
// carry to it cannot overflow.
inline void MulAdd(Word x, Word y, Word& c0, Word& c1, Word& c2) {
  const DWord p = DWord(x) * y;
  const Word lo = Word(p);
  Word hi = Word(p >> kWordBits);
  c0 += lo;
  hi += c0 < lo;
  c1 += hi;
  c2 += c1 < hi;
}
#endif

thread_local bool tPortableOnly = false;

// Bits per window of the exponentiation: 2^5 table entries, one product per
// five squarings. Four or six cost more at 1024 to 1530 bits.
constexpr int kWindowBits = 5;
constexpr int kTableSize = 1 << kWindowBits;

thread_local MontgomeryTrace tTrace;
// Thread storage of a DLL must need no code at a thread's end (see
// result_slots.h).
static_assert(std::is_trivially_destructible_v<MontgomeryTrace>);

// Counted in the exponentiation's own frame and published once at its end:
// a thread_local in a shared library costs a call on every access.
void Note(MontgomeryTrace* trace, uint64_t event) {
  trace->sequenceHash = trace->sequenceHash * 1099511628211ull ^ event;
}

struct Words {
  Word w[kMontgomeryMaxWords] = {};
};

// The low |n| words of |x| (a value below 2^(wn)).
void ToWords(const CBigNum& x, int n, Word* out) {
  std::memset(out, 0, sizeof(Word) * n);
  for (int i = 0; i < x.LimbCount(); ++i) {
    const int bit = i * CBigNum::kLimbBits;
    const Word limb = x.Limb(i);
    if (bit / kWordBits >= n) break;
    out[bit / kWordBits] |= limb << (bit % kWordBits);
    if (bit % kWordBits > kWordBits - CBigNum::kLimbBits && bit / kWordBits + 1 < n) {
      out[bit / kWordBits + 1] |= limb >> (kWordBits - bit % kWordBits);
    }
  }
}

void FromWords(const Word* w, int n, CBigNum* out) {
  constexpr int kBytes = sizeof(Word);
  uint8_t bytes[kBytes * kMontgomeryMaxWords];
  for (int i = 0; i < n; ++i) {
    for (int b = 0; b < kBytes; ++b) {
      bytes[kBytes * (n - 1 - i) + (kBytes - 1 - b)] = uint8_t(w[i] >> (8 * b));
    }
  }
  out->FromBytes(bytes, kBytes * n);
  platform::SecureZero(bytes, sizeof bytes);
}

// Arithmetic modulo m in Montgomery form. kN is the word count of m when
// it is known at compile time (the common RSA sizes), so that the loops
// unroll into straight code; 0 takes it from m.
template <int kN>
class Montgomery {
 public:
  // |m| odd, above 1, of kN words when kN is not 0.
  explicit Montgomery(const CBigNum& m)
      : n_(kN ? kN : (m.BitLength() + kWordBits - 1) / kWordBits) {
    ToWords(m, n_, m_.w);
    // -m^-1 mod 2^w by Newton's iteration: each step doubles the correct
    // low bits, from the three that an odd m already gives.
    Word inv = m_.w[0];
    for (int i = 0; i < 6; ++i) inv *= 2 - m_.w[0] * inv;
    m0inv_ = 0 - inv;
    // R mod m, R = 2^(wn): m's top bit doubled up to bit wn.
    const int bits = m.BitLength();
    one_.w[(bits - 1) / kWordBits] = Word{1} << ((bits - 1) % kWordBits);
    for (int i = bits - 1; i < kWordBits * n_; ++i) Double(one_.w);
    // R^2 mod m is the Montgomery form of R = 2^(wn): from the form of 2
    // (2R mod m), square and double along the bits of wn. A CBigNum
    // division of the 2wn-bit R^2 by m took a tenth of an exponentiation.
    Word two[kMontgomeryMaxWords];
    std::memcpy(two, one_.w, sizeof two);
    Double(two);
    std::memcpy(r2_.w, two, sizeof two);
    const int exponent = kWordBits * n_;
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
  const Word* one() const { return one_.w; }
  // Products and squarings since construction, the constructor's own not
  // counted.
  uint64_t products() const { return products_; }
  // Which code forms them, for the trace.
  MontgomeryProducts kernel() const { return kernel_; }

  // out := a * b / R mod m, for a, b below m. |out| may be |a| or |b|.
  // Finely integrated product scanning: column by column, the products of
  // a and b and those of q and m that fall in the column go into a
  // three-word accumulator held in registers, the low n columns choosing q
  // so that they vanish; then one subtraction kept or dropped by a mask.
  void Multiply(const Word* a, const Word* b, Word* out) const {
    Product</*kSquare=*/false>(a, b, out);
  }

  // out := a * a / R mod m: as Multiply, but each column's products a[j] *
  // a[i - j] come in equal pairs, so half of them are formed and doubled.
  void Square(const Word* a, Word* out) const {
    if constexpr (MontgomeryAdxHasWords(kN)) {
      if (kernel_ == MontgomeryProducts::kAdx) {
        ++products_;
        MontgomerySquareAdx<kN>(a, m_.w, m0inv_, scratch_.square);
        return MontgomerySubtractX86<kN>(scratch_.square + kN, m_.w, out);
      }
    }
    if constexpr (MontgomerySse2HasWords(kN)) {
      if (kernel_ == MontgomeryProducts::kSse2) {
        ++products_;
        MontgomerySquareSse2<kN>(a, m_.w, m0inv_, scratch_.square);
        return Reduce(scratch_.square + kN, out);
      }
    }
    Product</*kSquare=*/true>(a, a, out);
  }

  void ToMontgomery(const Word* x, Word* out) const { Multiply(x, r2_.w, out); }

  void FromMontgomery(const Word* x, Word* out) const {
    Word unit[kMontgomeryMaxWords] = {1};
    Multiply(x, unit, out);
  }

 private:
  // Column i's products of a and b into (c2 c1 c0): a[j] * b[i - j] for j
  // from |from| to |to|.
  template <bool kSquare>
  static void Column(const Word* a, const Word* b, int i, int from, int to, Word& c0, Word& c1,
                     Word& c2) {
    if (!kSquare) {
      for (int j = from; j <= to; ++j) MulAdd(a[j], b[i - j], c0, c1, c2);
      return;
    }
    Word s0 = 0, s1 = 0, s2 = 0;
    int j = from;
    for (; j < i - j; ++j) MulAdd(a[j], a[i - j], s0, s1, s2);
    // Twice the pairs: below n * 2^(2w+1), so three words hold it.
    s2 = s2 << 1 | s1 >> (kWordBits - 1);
    s1 = s1 << 1 | s0 >> (kWordBits - 1);
    s0 <<= 1;
    if (j == i - j && j <= to) MulAdd(a[j], a[j], s0, s1, s2);
    AddTo(s0, s1, s2, c0, c1, c2);
  }

  static void AddTo(Word s0, Word s1, Word s2, Word& c0, Word& c1, Word& c2) {
    const DWord low = DWord(c0) + s0;
    c0 = Word(low);
    const DWord mid = DWord(c1) + s1 + Word(low >> kWordBits);
    c1 = Word(mid);
    c2 += s2 + Word(mid >> kWordBits);
  }

  template <bool kSquare>
  void Product(const Word* a, const Word* b, Word* out) const {
    ++products_;
    // The register kernel squares as it multiplies.
    if constexpr (MontgomeryAdxInRegistersHasWords(kN)) {
      if (kernel_ == MontgomeryProducts::kAdxInRegisters) {
        return MontgomeryMultiply512Adx(a, b, m_.w, m0inv_, scratch_.square, out);
      }
    }
    if constexpr (MontgomeryAdxHasWords(kN)) {
      if (kernel_ == MontgomeryProducts::kAdx) {
        MontgomeryProductAdx<kN>(a, b, m_.w, m0inv_, scratch_.t);
        return MontgomerySubtractX86<kN>(scratch_.t, m_.w, out);
      }
    }
    if constexpr (MontgomerySse2HasWords(kN)) {
      if (kernel_ == MontgomeryProducts::kSse2) {
        MontgomeryProductSse2<kN>(a, b, m_.w, m0inv_, scratch_.t);
        return Reduce(scratch_.t, out);
      }
    }
    const int n = words();
    const Word* m = m_.w;
    Word* q = scratch_.q;
    Word* t = scratch_.t;
    Word c0 = 0, c1 = 0, c2 = 0;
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

  // out := t or t - m, t of n + 1 words below 2m: keep t - m unless it
  // borrowed past t's top word.
  void Reduce(const Word* t, Word* out) const {
    const int n = words();
    const Word* m = m_.w;
    Word* d = scratch_.d;
    Word borrow = 0;
    for (int j = 0; j < n; ++j) {
      const DWord diff = DWord(t[j]) - m[j] - borrow;
      d[j] = Word(diff);
      borrow = Word(diff >> kWordBits) & 1;
    }
    const Word keepT = 0 - Word(borrow > t[n]);  // all ones: t < m
    for (int j = 0; j < n; ++j) out[j] = (t[j] & keepT) | (d[j] & ~keepT);
  }

  // x := 2x mod m, for x below m: the shifted value, less m unless that
  // borrows past the bit shifted out.
  void Double(Word* x) const {
    const int n = words();
    Word* t = scratch_.t;
    Word carry = 0;
    for (int j = 0; j < n; ++j) {
      t[j] = x[j] << 1 | carry;
      carry = x[j] >> (kWordBits - 1);
    }
    t[n] = carry;
    Reduce(t, x);
  }

  int n_;
  Words m_, one_, r2_;
  Word m0inv_;
  // The products' work areas, kept for the life of the object and wiped
  // once by the destructor rather than after every product.
  struct Scratch {
    Word t[kMontgomeryMaxWords + 2];
    Word square[2 * kMontgomeryMaxWords + 1];
    Word q[kMontgomeryMaxWords];
    Word d[kMontgomeryMaxWords];
  };
  mutable Scratch scratch_ = {};
  mutable uint64_t products_ = 0;
  // Chosen once: the test switch is a thread_local, which costs a call to
  // read from a shared library, and the processor is asked only where a
  // kernel has this size.
  static MontgomeryProducts ChooseKernel() {
    if (tPortableOnly) return MontgomeryProducts::kPortable;
    if constexpr (MontgomeryAdxInRegistersHasWords(kN)) {
      if (MontgomeryAdxAvailable()) return MontgomeryProducts::kAdxInRegisters;
    }
    if constexpr (MontgomeryAdxHasWords(kN)) {
      if (MontgomeryAdxAvailable()) return MontgomeryProducts::kAdx;
    }
    if constexpr (MontgomerySse2HasWords(kN)) {
      if (MontgomerySse2Available()) return MontgomeryProducts::kSse2;
    }
    return MontgomeryProducts::kPortable;
  }
  const MontgomeryProducts kernel_ = ChooseKernel();
};

// table[index] into |out|, reading every entry and keeping one by a mask.
void Select(const Word (*table)[kMontgomeryMaxWords], int n, uint32_t index, Word* out,
            MontgomeryTrace* trace) {
  std::memset(out, 0, sizeof(Word) * n);
  for (uint32_t e = 0; e < kTableSize; ++e) {
    ++trace->tableReads;
    const Word mask = 0 - Word(((e ^ index) - 1) >> 31 & 1);  // e == index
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
  Word table[kTableSize][kMontgomeryMaxWords];
  Word x[kMontgomeryMaxWords], acc[kMontgomeryMaxWords], pick[kMontgomeryMaxWords];
  ToWords(base % modulus, n, x);
  std::memcpy(table[0], mont.one(), sizeof(Word) * n);
  mont.ToMontgomery(x, table[1]);
  for (int i = 2; i < kTableSize; ++i) mont.Multiply(table[i - 1], table[1], table[i]);

  // Windows from the top: five squarings, then one product by the table
  // entry of the window, zero windows included.
  const int windows = (exponent.bits() + kWindowBits - 1) / kWindowBits;
  std::memcpy(acc, mont.one(), sizeof(Word) * n);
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
  trace.products = mont.kernel();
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
  constexpr int k512 = 512 / kWordBits, k1024 = 1024 / kWordBits, k1536 = 1536 / kWordBits;
  switch ((bits + kWordBits - 1) / kWordBits) {
    case k512:
      PowModWords(Montgomery<k512>(modulus), base, exponent, modulus, result);
      break;
    case k1024:
      PowModWords(Montgomery<k1024>(modulus), base, exponent, modulus, result);
      break;
    case k1536:
      PowModWords(Montgomery<k1536>(modulus), base, exponent, modulus, result);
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
