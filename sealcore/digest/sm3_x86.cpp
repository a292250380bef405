#include "digest/sm3_x86.h"

#include <cstring>

#include "platform/cpu_features.h"
#include "platform/secure_zero.h"
#include "platform/x86_intrinsics.h"
#include "digest/sm3_internal.h"

// The rounds are inline assembly for x86-64, which GCC and Clang both take.
// The expansion of sixteen blocks needs intrinsics in functions built for
// AVX-512 alone, which platform/x86_intrinsics.h offers with GCC only.
#if defined(__x86_64__) && defined(__GNUC__)
#define SEALCORE_SM3_RORX 1
#ifdef PLATFORM_X86_TARGET_INTRINSICS
#define SEALCORE_SM3_AVX512 1
#endif
#endif

namespace sealcore {

#ifdef SEALCORE_SM3_RORX
namespace {

using sm3_internal::Chain;
using sm3_internal::Expanded;
using sm3_internal::ExpandOne;

// The same round in assembly, for processors with BMI2. A round is bound by
// a chain of seven dependent instructions from E to the next E (T_j + E,
// <<< 7, two additions, P0's rotation and two XORs; six in rounds 0-15).
// Compiled from the C rounds of sm3.cpp, GCC's and Clang's rounds took 8.2 to 8.9
// cycles on an AVX-512 Xeon core; these 30 instructions take about 7.7.
// FF_1 is (A & (B ^ C)) + (B & C): the two terms never share a set bit, so
// the sum is the majority and adds straight into TT1.
#define SM3_RORX_HEAD                        \
  "rorx $20, %[a], %[t0]\n\t" /* A <<< 12 */ \
  "mov %[k], %[t1]\n\t"                      \
  "add %[t0], %[t1]\n\t"                     \
  "add %[e], %[t1]\n\t"                      \
  "rorx $25, %[t1], %[t1]\n\t" /* SS1 */     \
  "mov %[f], %[t2]\n\t"                      \
  "xor %[g], %[t2]\n\t"
#define SM3_RORX_GG0 "xor %[e], %[t2]\n\t"
#define SM3_RORX_GG1    \
  "and %[e], %[t2]\n\t" \
  "xor %[g], %[t2]\n\t"
#define SM3_RORX_MIDDLE                          \
  "add %[w], %[h]\n\t"                           \
  "add %[t2], %[h]\n\t"                          \
  "add %[t1], %[h]\n\t"  /* TT2 */               \
  "xor %[t1], %[t0]\n\t" /* SS2 */               \
  "rorx $23, %[h], %[t1]\n\t"                    \
  "rorx $15, %[h], %[t2]\n\t"                    \
  "xor %[t1], %[h]\n\t"                          \
  "xor %[t2], %[h]\n\t" /* P0(TT2), the new E */ \
  "mov %[w], %[t2]\n\t"                          \
  "xor %[w4], %[t2]\n\t" /* W'_j */              \
  "add %[t2], %[d]\n\t"                          \
  "mov %[b], %[t1]\n\t"                          \
  "xor %[c], %[t1]\n\t"
#define SM3_RORX_FF0 "xor %[a], %[t1]\n\t"
#define SM3_RORX_FF1    \
  "and %[a], %[t1]\n\t" \
  "mov %[b], %[t2]\n\t" \
  "and %[c], %[t2]\n\t" \
  "add %[t2], %[d]\n\t"
#define SM3_RORX_TAIL                             \
  "add %[t1], %[d]\n\t"                           \
  "add %[t0], %[d]\n\t"      /* TT1, the new A */ \
  "rorx $23, %[b], %[b]\n\t" /* B <<< 9 */        \
  "rorx $13, %[f], %[f]\n\t" /* F <<< 19 */
#define SM3_RORX_ROUND(A, B, C, D, E, F, G, H, j, GG, FF)                                 \
  __asm__(SM3_RORX_HEAD GG SM3_RORX_MIDDLE FF SM3_RORX_TAIL                               \
          : [a] "+r"(A), [b] "+r"(B), [c] "+r"(C), [d] "+r"(D), [e] "+r"(E), [f] "+r"(F), \
            [g] "+r"(G), [h] "+r"(H), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2)      \
          : [w] "m"(w[(j)*kStride]), [w4] "m"(w[((j) + 4) * kStride]), [k] "m"(tj[j]))
#define SM3_RORX_FOUR(j, GG, FF)                           \
  SM3_RORX_ROUND(a, b, c, d, e, f, g, h, (j), GG, FF);     \
  SM3_RORX_ROUND(d, a, b, c, h, e, f, g, (j) + 1, GG, FF); \
  SM3_RORX_ROUND(c, d, a, b, g, h, e, f, (j) + 2, GG, FF); \
  SM3_RORX_ROUND(b, c, d, a, f, g, h, e, (j) + 3, GG, FF)

// |between(q)| runs after each quarter q (0-3) of the rounds, so that work
// independent of them can fill the issue slots that their chain leaves.
template <size_t kStride, typename Between>
__attribute__((always_inline)) inline void RoundsRorx(uint32_t* state, const uint32_t* tj,
                                                      const uint32_t* w, const Between& between) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  uint32_t t0, t1, t2;
  SM3_RORX_FOUR(0, SM3_RORX_GG0, SM3_RORX_FF0);
  SM3_RORX_FOUR(4, SM3_RORX_GG0, SM3_RORX_FF0);
  SM3_RORX_FOUR(8, SM3_RORX_GG0, SM3_RORX_FF0);
  SM3_RORX_FOUR(12, SM3_RORX_GG0, SM3_RORX_FF0);
  between(0);
  SM3_RORX_FOUR(16, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(20, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(24, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(28, SM3_RORX_GG1, SM3_RORX_FF1);
  between(1);
  SM3_RORX_FOUR(32, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(36, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(40, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(44, SM3_RORX_GG1, SM3_RORX_FF1);
  between(2);
  SM3_RORX_FOUR(48, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(52, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(56, SM3_RORX_GG1, SM3_RORX_FF1);
  SM3_RORX_FOUR(60, SM3_RORX_GG1, SM3_RORX_FF1);
  between(3);
  Chain(state, a, b, c, d, e, f, g, h);
}

#ifdef SEALCORE_SM3_AVX512
// The expansion of sixteen blocks at once, one block per 32-bit lane of
// AVX-512 vectors: each expanded word costs three three-way XORs and four
// rotations for all sixteen, where one block alone costs about ten
// instructions a word.
#define SEALCORE_AVX512_TARGET __attribute__((target("avx512f,avx512bw")))

// Makes word |j| of the sixteen blocks at |data|, from the words before it.
SEALCORE_AVX512_TARGET __attribute__((always_inline)) inline void ExpandWord(const uint8_t* data,
                                                                             Expanded<16>* x,
                                                                             size_t j) {
  __m512i w;
  if (j < 16) {
    const __m512i offsets = _mm512_setr_epi32(0, 64, 128, 192, 256, 320, 384, 448, 512, 576, 640,
                                              704, 768, 832, 896, 960);
    const __m512i bswap =
        _mm512_broadcast_i32x4(_mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    w = _mm512_shuffle_epi8(_mm512_i32gather_epi32(offsets, data + 4 * j, 1), bswap);
  } else {
    const uint32_t(*word)[16] = x->w + j;  // word[-k] is W_(j-k)
    // 0x96: a ^ b ^ c.
    const __m512i t =
        _mm512_ternarylogic_epi32(_mm512_loadu_si512(word[-16]), _mm512_loadu_si512(word[-9]),
                                  _mm512_rol_epi32(_mm512_loadu_si512(word[-3]), 15), 0x96);
    const __m512i p1 =
        _mm512_ternarylogic_epi32(t, _mm512_rol_epi32(t, 15), _mm512_rol_epi32(t, 23), 0x96);
    w = _mm512_ternarylogic_epi32(p1, _mm512_rol_epi32(_mm512_loadu_si512(word[-13]), 7),
                                  _mm512_loadu_si512(word[-6]), 0x96);
  }
  _mm512_storeu_si512(x->w[j], w);
}

// The expansion of the next sixteen blocks, spread over the rounds of the
// present sixteen: the rounds leave most issue slots free, and the vector
// work fits in them instead of stalling the rounds for a few hundred cycles
// every sixteen blocks. Quarter q of block b's rounds makes the words of
// slot 4b + q: two words in each of slots 0-3, one in each after.
struct ExpandAhead {
  const uint8_t* data;  // the next sixteen blocks, or null when there are none
  Expanded<16>* x;
  size_t block;
  SEALCORE_AVX512_TARGET void operator()(size_t quarter) const {
    if (data == nullptr) return;
    const size_t slot = 4 * block + quarter;
    if (slot < 4) {
      ExpandWord(data, x, 2 * slot);
      ExpandWord(data, x, 2 * slot + 1);
    } else {
      ExpandWord(data, x, slot + 4);
    }
  }
};

// Flattened: ExpandAhead's AVX-512 code cannot be inlined into RoundsRorx,
// which is compiled for any processor, but can into this function, where it
// lands between the rounds instead of behind a call.
SEALCORE_AVX512_TARGET __attribute__((flatten)) void CompressSixteens(uint32_t* state,
                                                                      const uint32_t* rotated_t,
                                                                      const uint8_t* data,
                                                                      size_t groups) {
  // A copy in this frame: the rounds then address each T_j from the stack
  // pointer, where a pointer argument leaves the compiler one register short
  // and it spills the 64 addresses instead.
  uint32_t tj[64];
  std::memcpy(tj, rotated_t, sizeof tj);
  Expanded<16> wide[2];
  for (size_t j = 0; j < 68; ++j) ExpandWord(data, &wide[0], j);
  for (size_t g = 0; g < groups; ++g, data += 16 * kSm3BlockSize) {
    const Expanded<16>& now = wide[g % 2];
    const uint8_t* next = g + 1 < groups ? data + 16 * kSm3BlockSize : nullptr;
    for (size_t b = 0; b < 16; ++b) {
      RoundsRorx<16>(state, tj, &now.w[0][b], ExpandAhead{next, &wide[(g + 1) % 2], b});
    }
  }
  platform::SecureZero(wide, sizeof wide);
}
#endif

}  // namespace

bool Sm3X86EngineAvailable(Sm3Engine engine) {
  const platform::CpuFeatureSet& cpu = platform::CpuFeatures();
  switch (engine) {
    case Sm3Engine::kRorx:
      return cpu.bmi2;
    case Sm3Engine::kRorxAvx512:
#ifdef SEALCORE_SM3_AVX512
      return cpu.bmi2 && cpu.avx512f && cpu.avx512bw;
#else
      return false;
#endif
    default:
      return false;
  }
}

size_t Sm3X86Blocks(Sm3Engine engine, uint32_t* state, const uint32_t* t, const uint8_t* data,
                    size_t blocks) {
  if (engine == Sm3Engine::kPortable) return 0;
  const size_t all = blocks;
  uint32_t tj[64];
  sm3_internal::RotateConstants(t, tj);
#ifdef SEALCORE_SM3_AVX512
  if (engine == Sm3Engine::kRorxAvx512 && blocks >= 16) {
    CompressSixteens(state, tj, data, blocks / 16);
    data += blocks / 16 * 16 * kSm3BlockSize;
    blocks %= 16;
  }
#endif
  if (blocks == 0) return all;
  Expanded<1> one;
  for (; blocks > 0; --blocks, data += kSm3BlockSize) {
    ExpandOne(data, &one);
    RoundsRorx<1>(state, tj, &one.w[0][0], [](size_t) {});
  }
  platform::SecureZero(&one, sizeof one);
  return all;
}

#else

bool Sm3X86EngineAvailable(Sm3Engine) { return false; }
size_t Sm3X86Blocks(Sm3Engine, uint32_t*, const uint32_t*, const uint8_t*, size_t) { return 0; }

#endif

}  // namespace sealcore
