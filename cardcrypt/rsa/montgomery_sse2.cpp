#include "rsa/montgomery_sse2.h"

#include <cstring>

#include "platform/cpu_features.h"
#include "platform/x86_intrinsics.h"

namespace cardcrypt {

#ifdef CARDCRYPT_MONTGOMERY_SSE2
namespace {

// Every function that touches a vector carries the attribute, and the
// helpers are always inlined, so that no vector crosses a call: on i386 the
// convention for passing one depends on the caller's instruction set.
#define CARDCRYPT_SSE2 __attribute__((target("sse2")))
#define CARDCRYPT_SSE2_INLINE __attribute__((target("sse2"), always_inline)) inline

// Only lane 0 is used, as a 64-bit accumulator: (2^32 - 1)^2 plus two words
// below 2^32 is at most 2^64 - 1, so a product, a word of t and the carry
// of the word before fit without a carry out of the lane. Two lanes of one
// register (a_j * b_i beside q * m_j) halve the PMULUDQs, but a product
// took about one and a half times as long (32 words, an EPYC core): the
// second chain needs the first's low word, and moving it across lanes adds
// a shift and a mask to the chain that bounds the loop.
CARDCRYPT_SSE2_INLINE __m128i Load(const uint32_t* p) { return _mm_cvtsi32_si128(int(*p)); }

CARDCRYPT_SSE2_INLINE uint32_t Low(__m128i x) { return uint32_t(_mm_cvtsi128_si32(x)); }

// x + y * z + w, y and z the low words of their lanes.
CARDCRYPT_SSE2_INLINE __m128i MulAdd(__m128i x, __m128i y, __m128i z, __m128i w) {
  return _mm_add_epi64(x, _mm_add_epi64(_mm_mul_epu32(y, z), w));
}

CARDCRYPT_SSE2_INLINE __m128i High(__m128i x) { return _mm_srli_epi64(x, 32); }

// Finely integrated operand scanning: for each word b_i, q is chosen
// first from the low words alone, so that t + a * b_i and that sum + q * m
// run in one pass over the words on two accumulators, c0 and c1, whose
// chains are independent but for the low word that c1 takes from c0. The
// word that becomes zero is not stored, which divides by 2^32 on the way.
template <int kN>
CARDCRYPT_SSE2 void Product(const uint32_t* a, const uint32_t* b, const uint32_t* m, uint32_t m0inv,
                            uint32_t* t) {
  std::memset(t, 0, sizeof(uint32_t) * (kN + 1));
  const __m128i lowWord = _mm_cvtsi32_si128(-1);
  for (int i = 0; i < kN; ++i) {
    const __m128i bi = Load(b + i);
    const __m128i q = _mm_cvtsi32_si128(int((t[0] + a[0] * b[i]) * m0inv));
    __m128i c0 = MulAdd(_mm_setzero_si128(), Load(a), bi, Load(t));
    __m128i c1 = MulAdd(_mm_setzero_si128(), Load(m), q, _mm_and_si128(c0, lowWord));
    c0 = High(c0);
    c1 = High(c1);
#pragma GCC unroll 4
    for (int j = 1; j < kN; ++j) {
      c0 = MulAdd(c0, Load(a + j), bi, Load(t + j));
      c1 = MulAdd(c1, Load(m + j), q, _mm_and_si128(c0, lowWord));
      c0 = High(c0);
      t[j - 1] = Low(c1);
      c1 = High(c1);
    }
    // t below 2m before the step leaves it below 2m after: its top word
    // is 0 or 1, and c0 with it still fits a lane.
    c0 = _mm_add_epi64(c0, Load(t + kN));
    c1 = _mm_add_epi64(c1, _mm_and_si128(c0, lowWord));
    t[kN - 1] = Low(c1);
    t[kN] = Low(_mm_add_epi64(High(c0), High(c1)));
  }
}

// a * a in full (the products below the diagonal once, doubled, plus the
// squares), then kN reduction rows: three quarters of a product's
// multiplications.
template <int kN>
CARDCRYPT_SSE2 void Square(const uint32_t* a, const uint32_t* m, uint32_t m0inv, uint32_t* t) {
  std::memset(t, 0, sizeof(uint32_t) * (2 * kN + 1));
  // Row i below the diagonal: t[2i+1 .. i+kN-1] += a_i * a[i+1 .. kN-1];
  // word i+kN is still zero and takes the carry.
  for (int i = 0; i < kN - 1; ++i) {
    const __m128i ai = Load(a + i);
    __m128i c = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int j = i + 1; j < kN; ++j) {
      c = MulAdd(c, Load(a + j), ai, Load(t + i + j));
      t[i + j] = Low(c);
      c = High(c);
    }
    t[i + kN] = Low(c);
  }
  // t := 2t + the squares a_i^2 at words 2i, 2i+1. Twice a word plus half
  // a square plus the carry is below 2^34: no overflow, and a square below
  // 2^(64 kN) leaves no carry at the end.
  const __m128i lowWord = _mm_cvtsi32_si128(-1);
  __m128i c = _mm_setzero_si128();
  for (int i = 0; i < kN; ++i) {
    const __m128i ai = Load(a + i);
    const __m128i square = _mm_mul_epu32(ai, ai);
    __m128i x = Load(t + 2 * i);
    c = _mm_add_epi64(c, _mm_add_epi64(_mm_add_epi64(x, x), _mm_and_si128(square, lowWord)));
    t[2 * i] = Low(c);
    c = High(c);
    x = Load(t + 2 * i + 1);
    c = _mm_add_epi64(c, _mm_add_epi64(_mm_add_epi64(x, x), High(square)));
    t[2 * i + 1] = Low(c);
    c = High(c);
  }
  // The reduction rows in pairs, as the product's two chains: row i + 1
  // runs one word behind row i and takes each word's low half from it, so
  // that it meets each word of t when row i has just left it. Row by row,
  // each a single chain, the squaring took about as long as a product (32
  // words, an EPYC core); in pairs it takes about a tenth less. Word i +
  // kN takes row i's carry and the previous pair's carry out of that word,
  // word i + kN + 1 row i + 1's carry and row i's carry out of word i + kN.
  static_assert(kN % 2 == 0, "the reduction rows go in pairs");
  __m128i top = _mm_setzero_si128();
  for (int i = 0; i < kN; i += 2) {
    const __m128i q0 = _mm_cvtsi32_si128(int(t[i] * m0inv));
    __m128i c0 = High(MulAdd(_mm_setzero_si128(), Load(m), q0, Load(t + i)));
    c0 = MulAdd(c0, Load(m + 1), q0, Load(t + i + 1));
    const __m128i ti1 = _mm_and_si128(c0, lowWord);
    c0 = High(c0);
    const __m128i q1 = _mm_cvtsi32_si128(int(Low(ti1) * m0inv));
    __m128i c1 = High(MulAdd(_mm_setzero_si128(), Load(m), q1, ti1));
#pragma GCC unroll 4
    for (int j = 2; j < kN; ++j) {
      c0 = MulAdd(c0, Load(m + j), q0, Load(t + i + j));
      c1 = MulAdd(c1, Load(m + j - 1), q1, _mm_and_si128(c0, lowWord));
      c0 = High(c0);
      t[i + j] = Low(c1);
      c1 = High(c1);
    }
    c0 = _mm_add_epi64(c0, _mm_add_epi64(Load(t + i + kN), top));
    c1 = MulAdd(c1, Load(m + kN - 1), q1, _mm_and_si128(c0, lowWord));
    t[i + kN] = Low(c1);
    c1 = _mm_add_epi64(High(c1), _mm_add_epi64(Load(t + i + kN + 1), High(c0)));
    t[i + kN + 1] = Low(c1);
    top = High(c1);
  }
  t[2 * kN] = Low(top);
}

}  // namespace

bool MontgomerySse2Available() { return platform::CpuFeatures().sse2; }

// GCC drops a target attribute on the definition of a template declared
// without one, so the declared templates call attributed ones.
template <int kN>
void MontgomeryProductSse2(const uint32_t* a, const uint32_t* b, const uint32_t* m, uint32_t m0inv,
                           uint32_t* t) {
  Product<kN>(a, b, m, m0inv, t);
}

template <int kN>
void MontgomerySquareSse2(const uint32_t* a, const uint32_t* m, uint32_t m0inv, uint32_t* t) {
  Square<kN>(a, m, m0inv, t);
}

template void MontgomeryProductSse2<16>(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t,
                                        uint32_t*);
template void MontgomeryProductSse2<32>(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t,
                                        uint32_t*);
template void MontgomeryProductSse2<48>(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t,
                                        uint32_t*);
template void MontgomerySquareSse2<16>(const uint32_t*, const uint32_t*, uint32_t, uint32_t*);
template void MontgomerySquareSse2<32>(const uint32_t*, const uint32_t*, uint32_t, uint32_t*);
template void MontgomerySquareSse2<48>(const uint32_t*, const uint32_t*, uint32_t, uint32_t*);

#else

bool MontgomerySse2Available() { return false; }

#endif

}  // namespace cardcrypt
