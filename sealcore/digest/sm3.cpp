#include "sealcore/digest/sm3.h"

#include <cstring>
#include <initializer_list>

#include "platform/byte_order.h"
#include "platform/secure_zero.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector,
// which its own -Wuninitialized then reports inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace sealcore {
namespace {

// GB/T 32905-2016, 4.1: the initial value.
constexpr uint32_t kIv[8] = {0x7380166f, 0x4914b2b9, 0x172442d7, 0xda8a0600,
                             0xa96f30bc, 0x163138aa, 0xe38dee4d, 0xb0fb0e4e};
// GB/T 32905-2016, 4.2: T_j for rounds 0-15 and 16-63.
constexpr uint32_t kT0 = 0x79cc4519;
constexpr uint32_t kT1 = 0x7a879d8a;

// Written so that compilers emit a single rotate instruction for any n.
inline uint32_t Rotl(uint32_t x, unsigned n) { return (x << (n & 31)) | (x >> ((32 - n) & 31)); }
inline uint32_t P0(uint32_t x) { return x ^ Rotl(x, 9) ^ Rotl(x, 17); }
inline uint32_t P1(uint32_t x) { return x ^ Rotl(x, 15) ^ Rotl(x, 23); }
using platform::Load32Be;
using platform::Store32Be;

inline uint32_t Ff0(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t Ff1(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }
inline uint32_t Gg1(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }

// The message words W_0..W_67 of |kLanes| blocks side by side (word j of
// block b at [j][b]), so that the expansion can run on several blocks at
// once in vector lanes. The rounds form W'_j = W_j ^ W_(j+4) themselves:
// one more instruction in a round that waits on its chain anyway costs
// less than storing and reloading 64 more words.
template <size_t kLanes>
struct Expanded {
  uint32_t w[68][kLanes];
};

// GB/T 32905-2016, 5.3.2, one block at a time.
__attribute__((always_inline)) inline void ExpandOne(const uint8_t* data, Expanded<1>* x) {
  auto& w = x->w;
  for (int j = 0; j < 16; ++j) w[j][0] = Load32Be(data + 4 * j);
  for (int j = 16; j < 68; ++j) {
    w[j][0] = P1(w[j - 16][0] ^ w[j - 9][0] ^ Rotl(w[j - 3][0], 15)) ^ Rotl(w[j - 13][0], 7) ^
              w[j - 6][0];
  }
}

// One round with the registers renamed instead of shifted: the caller
// rotates the argument order, so no moves are needed between rounds. The
// sums are grouped so that SS1 and SS2, which wait on the previous round,
// are added last, and SS1 adds E last: the new A is ready two instructions
// before the new E, so the round's chain starts from E.
#define SM3_ROUND(A, B, C, D, E, F, G, H, j, FF, GG)                                          \
  do {                                                                                        \
    const uint32_t a12 = Rotl(A, 12);                                                         \
    const uint32_t ss1 = Rotl((a12 + tj[j]) + E, 7);                                          \
    const uint32_t ss2 = ss1 ^ a12;                                                           \
    const uint32_t tt1 = (FF(A, B, C) + D + (w[(j)*kStride] ^ w[((j) + 4) * kStride])) + ss2; \
    const uint32_t tt2 = (GG(E, F, G) + H + w[(j)*kStride]) + ss1;                            \
    B = Rotl(B, 9);                                                                           \
    D = tt1;                                                                                  \
    F = Rotl(F, 19);                                                                          \
    H = P0(tt2);                                                                              \
  } while (0)

#define SM3_FOUR(j, FF, GG)                           \
  SM3_ROUND(a, b, c, d, e, f, g, h, (j), FF, GG);     \
  SM3_ROUND(d, a, b, c, h, e, f, g, (j) + 1, FF, GG); \
  SM3_ROUND(c, d, a, b, g, h, e, f, (j) + 2, FF, GG); \
  SM3_ROUND(b, c, d, a, f, g, h, e, (j) + 3, FF, GG)

// The 64 rounds of one block whose words lie |kStride| apart from |w| on,
// and the chaining.
template <size_t kStride>
__attribute__((always_inline)) inline void Rounds(uint32_t* state, const uint32_t* tj,
                                                  const uint32_t* w) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  SM3_FOUR(0, Ff0, Ff0);
  SM3_FOUR(4, Ff0, Ff0);
  SM3_FOUR(8, Ff0, Ff0);
  SM3_FOUR(12, Ff0, Ff0);
  SM3_FOUR(16, Ff1, Gg1);
  SM3_FOUR(20, Ff1, Gg1);
  SM3_FOUR(24, Ff1, Gg1);
  SM3_FOUR(28, Ff1, Gg1);
  SM3_FOUR(32, Ff1, Gg1);
  SM3_FOUR(36, Ff1, Gg1);
  SM3_FOUR(40, Ff1, Gg1);
  SM3_FOUR(44, Ff1, Gg1);
  SM3_FOUR(48, Ff1, Gg1);
  SM3_FOUR(52, Ff1, Gg1);
  SM3_FOUR(56, Ff1, Gg1);
  SM3_FOUR(60, Ff1, Gg1);
  state[0] ^= a;
  state[1] ^= b;
  state[2] ^= c;
  state[3] ^= d;
  state[4] ^= e;
  state[5] ^= f;
  state[6] ^= g;
  state[7] ^= h;
}

#undef SM3_FOUR
#undef SM3_ROUND

#if defined(__x86_64__) && defined(__GNUC__)
#define SEALCORE_SM3_RORX 1
// The same round in assembly, for processors with BMI2. A round is bound by
// a chain of seven dependent instructions from E to the next E (T_j + E,
// <<< 7, two additions, P0's rotation and two XORs; six in rounds 0-15).
// Compiled from the C above, GCC's and Clang's rounds took 8.2 to 8.9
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
  state[0] ^= a;
  state[1] ^= b;
  state[2] ^= c;
  state[3] ^= d;
  state[4] ^= e;
  state[5] ^= f;
  state[6] ^= g;
  state[7] ^= h;
}
#endif

}  // namespace

// The expansion of sixteen blocks at once, one block per 32-bit lane of
// AVX-512 vectors: each expanded word costs three three-way XORs and four
// rotations for all sixteen, where one block alone costs about ten
// instructions a word.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SEALCORE_SM3_AVX512 1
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
SEALCORE_AVX512_TARGET __attribute__((flatten)) static void CompressSixteens(
    uint32_t* state, const uint32_t* rotated_t, const uint8_t* data, size_t groups) {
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

static bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

static bool HasBmi2() {
#ifdef SEALCORE_SM3_RORX
  static const bool has = __builtin_cpu_supports("bmi2");
  return has;
#else
  return false;
#endif
}

bool Sm3EngineAvailable(Sm3Engine engine) {
  switch (engine) {
    case Sm3Engine::kPortable:
      return true;
    case Sm3Engine::kRorx:
      return HasBmi2();
    case Sm3Engine::kRorxAvx512:
#ifdef SEALCORE_SM3_AVX512
      return HasBmi2() && HasAvx512();
#else
      return false;
#endif
  }
  return false;
}

Sm3Engine Sm3BestEngine() {
  for (Sm3Engine e : {Sm3Engine::kRorxAvx512, Sm3Engine::kRorx}) {
    if (Sm3EngineAvailable(e)) return e;
  }
  return Sm3Engine::kPortable;
}

void Sm3Compress(Sm3Engine engine, uint32_t* state, const uint32_t* t, const uint8_t* data,
                 size_t blocks) {
  // T_j rotated by j once per call rather than once per block.
  uint32_t tj[64];
  for (unsigned j = 0; j < 64; ++j) tj[j] = Rotl(t[j], j % 32);

#if defined(SEALCORE_SM3_AVX512) && defined(SEALCORE_SM3_RORX)
  if (engine == Sm3Engine::kRorxAvx512 && blocks >= 16) {
    CompressSixteens(state, tj, data, blocks / 16);
    data += blocks / 16 * 16 * kSm3BlockSize;
    blocks %= 16;
  }
#endif
  if (blocks == 0) return;
  Expanded<1> one;
  for (; blocks > 0; --blocks, data += kSm3BlockSize) {
    ExpandOne(data, &one);
#ifdef SEALCORE_SM3_RORX
    if (engine != Sm3Engine::kPortable) {
      RoundsRorx<1>(state, tj, &one.w[0][0], [](size_t) {});
      continue;
    }
#endif
    Rounds<1>(state, tj, &one.w[0][0]);
  }
  platform::SecureZero(&one, sizeof one);
}

void Sm3Init(Sm3Context* ctx) {
  std::memcpy(ctx->state, kIv, sizeof kIv);
  ctx->bitCountLow = 0;
  ctx->bitCountHigh = 0;
  ctx->engine = Sm3BestEngine();
  for (int j = 0; j < 64; ++j) ctx->t[j] = j < 16 ? kT0 : kT1;
}

void Sm3Update(Sm3Context* ctx, const uint8_t* data, uint32_t count) {
  if (count == 0) return;
  const uint32_t index = (ctx->bitCountLow >> 3) % kSm3BlockSize;
  const uint32_t bits = count << 3;
  ctx->bitCountLow += bits;
  if (ctx->bitCountLow < bits) ++ctx->bitCountHigh;
  ctx->bitCountHigh += count >> 29;

  const uint32_t part = kSm3BlockSize - index;
  if (count < part) {
    std::memcpy(ctx->block + index, data, count);
    return;
  }
  std::memcpy(ctx->block + index, data, part);
  Sm3Compress(ctx->engine, ctx->state, ctx->t, ctx->block, 1);
  uint32_t i = part;
  const uint32_t whole = (count - i) / kSm3BlockSize;
  Sm3Compress(ctx->engine, ctx->state, ctx->t, data + i, whole);
  i += whole * kSm3BlockSize;
  std::memcpy(ctx->block, data + i, count - i);
}

void Sm3Final(Sm3Context* ctx, uint8_t* digest) {
  static const uint8_t kPadding[kSm3BlockSize] = {0x80};
  uint8_t length[8];
  Store32Be(length, ctx->bitCountHigh);
  Store32Be(length + 4, ctx->bitCountLow);
  const uint32_t index = (ctx->bitCountLow >> 3) % kSm3BlockSize;
  Sm3Update(ctx, kPadding, index < 56 ? 56 - index : 120 - index);
  Sm3Update(ctx, length, sizeof length);
  for (int i = 0; i < 8; ++i) Store32Be(digest + 4 * i, ctx->state[i]);
  platform::SecureZero(ctx, sizeof *ctx);
}

}  // namespace sealcore
