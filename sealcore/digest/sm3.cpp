#include "sealcore/digest/sm3.h"

#include <cstring>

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

// The message words of a block: W_0..W_67 and W'_j = W_j ^ W_(j+4), laid
// out for |kLanes| blocks side by side (word j of block b at [j][b]), so
// that the expansion can run on several blocks at once in vector lanes.
template <size_t kLanes>
struct Expanded {
  uint32_t w[68][kLanes];
  uint32_t w1[64][kLanes];
};

// GB/T 32905-2016, 5.3.2, one block at a time.
__attribute__((always_inline)) inline void ExpandOne(const uint8_t* data, Expanded<1>* x) {
  auto& w = x->w;
  for (int j = 0; j < 16; ++j) w[j][0] = Load32Be(data + 4 * j);
  for (int j = 16; j < 68; ++j) {
    w[j][0] = P1(w[j - 16][0] ^ w[j - 9][0] ^ Rotl(w[j - 3][0], 15)) ^ Rotl(w[j - 13][0], 7) ^
              w[j - 6][0];
  }
  for (int j = 0; j < 64; ++j) x->w1[j][0] = w[j][0] ^ w[j + 4][0];
}

// One round with the registers renamed instead of shifted: the caller
// rotates the argument order, so no moves are needed between rounds. The
// sums are grouped so that SS1 and SS2, which wait on the previous round,
// are added last, and SS1 adds E last: the new A is ready two instructions
// before the new E, so the round's chain starts from E.
#define SM3_ROUND(A, B, C, D, E, F, G, H, j, FF, GG)                \
  do {                                                              \
    const uint32_t a12 = Rotl(A, 12);                               \
    const uint32_t ss1 = Rotl((a12 + tj[j]) + E, 7);                \
    const uint32_t ss2 = ss1 ^ a12;                                 \
    const uint32_t tt1 = (FF(A, B, C) + D + w1[(j)*kStride]) + ss2; \
    const uint32_t tt2 = (GG(E, F, G) + H + w[(j)*kStride]) + ss1;  \
    B = Rotl(B, 9);                                                 \
    D = tt1;                                                        \
    F = Rotl(F, 19);                                                \
    H = P0(tt2);                                                    \
  } while (0)

#define SM3_FOUR(j, FF, GG)                           \
  SM3_ROUND(a, b, c, d, e, f, g, h, (j), FF, GG);     \
  SM3_ROUND(d, a, b, c, h, e, f, g, (j) + 1, FF, GG); \
  SM3_ROUND(c, d, a, b, g, h, e, f, (j) + 2, FF, GG); \
  SM3_ROUND(b, c, d, a, f, g, h, e, (j) + 3, FF, GG)

// The 64 rounds of one block whose words lie |kStride| apart from |w| and
// |w1| on, and the chaining.
// Always inlined, so that each variant of Sm3Compress gets its own copy
// compiled for its instructions.
template <size_t kStride>
__attribute__((always_inline)) inline void Rounds(uint32_t* state, const uint32_t* tj,
                                                  const uint32_t* w, const uint32_t* w1) {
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

}  // namespace

// The expansion of sixteen blocks at once, one block per 32-bit lane of
// AVX-512 vectors: each expanded word costs three three-way XORs and five
// rotations for all sixteen, where one block alone costs about ten
// instructions a word inside the rounds' own chain.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SEALCORE_SM3_AVX512 1
__attribute__((target("avx512f,avx512bw"))) static void ExpandSixteen(const uint8_t* data,
                                                                      Expanded<16>* x) {
  const __m512i offsets = _mm512_setr_epi32(0, 64, 128, 192, 256, 320, 384, 448, 512, 576, 640, 704,
                                            768, 832, 896, 960);
  const __m512i bswap =
      _mm512_broadcast_i32x4(_mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
  __m512i w[68];
  for (int j = 0; j < 16; ++j) {
    w[j] = _mm512_shuffle_epi8(_mm512_i32gather_epi32(offsets, data + 4 * j, 1), bswap);
  }
  // 0x96: a ^ b ^ c.
  for (int j = 16; j < 68; ++j) {
    const __m512i t =
        _mm512_ternarylogic_epi32(w[j - 16], w[j - 9], _mm512_rol_epi32(w[j - 3], 15), 0x96);
    const __m512i p1 =
        _mm512_ternarylogic_epi32(t, _mm512_rol_epi32(t, 15), _mm512_rol_epi32(t, 23), 0x96);
    w[j] = _mm512_ternarylogic_epi32(p1, _mm512_rol_epi32(w[j - 13], 7), w[j - 6], 0x96);
  }
  for (int j = 0; j < 68; ++j) _mm512_storeu_si512(x->w[j], w[j]);
  for (int j = 0; j < 64; ++j) _mm512_storeu_si512(x->w1[j], _mm512_xor_si512(w[j], w[j + 4]));
}

static bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

// Each round waits on the one before, so the rounds run at the speed of the
// rotations: BMI2's RORX rotates without first copying its operand, and is
// worth about an eighth more throughput where the CPU has it. The loader
// picks the variant once, at start-up. Sanitizer builds go without: their
// runtimes are not ready yet when the loader runs the variant picker.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("bmi2", "default")))
#endif
void Sm3Compress(uint32_t* state, const uint32_t* t, const uint8_t* data, size_t blocks) {
  // T_j rotated by j once per call rather than once per block.
  uint32_t tj[64];
  for (unsigned j = 0; j < 64; ++j) tj[j] = Rotl(t[j], j % 32);

#ifdef SEALCORE_SM3_AVX512
  if (blocks >= 16 && HasAvx512()) {
    Expanded<16> wide;
    for (; blocks >= 16; blocks -= 16, data += 16 * kSm3BlockSize) {
      ExpandSixteen(data, &wide);
      for (size_t b = 0; b < 16; ++b) Rounds<16>(state, tj, &wide.w[0][b], &wide.w1[0][b]);
    }
    platform::SecureZero(&wide, sizeof wide);
  }
#endif
  if (blocks == 0) return;
  Expanded<1> one;
  for (; blocks > 0; --blocks, data += kSm3BlockSize) {
    ExpandOne(data, &one);
    Rounds<1>(state, tj, &one.w[0][0], &one.w1[0][0]);
  }
  platform::SecureZero(&one, sizeof one);
}

void Sm3Init(Sm3Context* ctx) {
  std::memcpy(ctx->state, kIv, sizeof kIv);
  ctx->bitCountLow = 0;
  ctx->bitCountHigh = 0;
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
  Sm3Compress(ctx->state, ctx->t, ctx->block, 1);
  uint32_t i = part;
  const uint32_t whole = (count - i) / kSm3BlockSize;
  Sm3Compress(ctx->state, ctx->t, data + i, whole);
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
