#include "sealcore/digest/sm3.h"

#include <cstring>

#include "platform/secure_zero.h"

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
inline uint32_t Load32Be(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void Store32Be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline uint32_t Ff0(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t Ff1(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }
inline uint32_t Gg1(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }

// W_k for k >= 16 from the sixteen words before it, kept in a ring of
// sixteen: slot k mod 16 holds W_(k-16) until W_k replaces it.
#define SM3_EXPAND(k)                                                         \
  if ((k) >= 16 && (k) < 68) {                                                \
    w[(k)&15] = P1(w[(k)&15] ^ w[((k)-9) & 15] ^ Rotl(w[((k)-3) & 15], 15)) ^ \
                Rotl(w[((k)-13) & 15], 7) ^ w[((k)-6) & 15];                  \
  }

// One round with the registers renamed instead of shifted: the caller
// rotates the argument order, so no moves are needed between rounds. Round j
// needs W_j and W_(j+4), so it expands W_(j+4) first. The sums are grouped so
// that SS1 and SS2, which wait on the previous round, are added last.
#define SM3_ROUND(A, B, C, D, E, F, G, H, j, FF, GG)                                \
  do {                                                                              \
    SM3_EXPAND((j) + 4);                                                            \
    const uint32_t a12 = Rotl(A, 12);                                               \
    const uint32_t ss1 = Rotl(a12 + (E + tj[j]), 7);                                \
    const uint32_t ss2 = ss1 ^ a12;                                                 \
    const uint32_t tt1 = (FF(A, B, C) + D + (w[(j)&15] ^ w[((j) + 4) & 15])) + ss2; \
    const uint32_t tt2 = (GG(E, F, G) + H + w[(j)&15]) + ss1;                       \
    B = Rotl(B, 9);                                                                 \
    D = tt1;                                                                        \
    F = Rotl(F, 19);                                                                \
    H = P0(tt2);                                                                    \
  } while (0)

#define SM3_FOUR(j, FF, GG)                           \
  SM3_ROUND(a, b, c, d, e, f, g, h, (j), FF, GG);     \
  SM3_ROUND(d, a, b, c, h, e, f, g, (j) + 1, FF, GG); \
  SM3_ROUND(c, d, a, b, g, h, e, f, (j) + 2, FF, GG); \
  SM3_ROUND(b, c, d, a, f, g, h, e, (j) + 3, FF, GG)

}  // namespace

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

  uint32_t w[16];
  for (; blocks > 0; --blocks, data += kSm3BlockSize) {
    for (int j = 0; j < 16; ++j) w[j] = Load32Be(data + 4 * j);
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
  platform::SecureZero(w, sizeof w);
}

#undef SM3_FOUR
#undef SM3_ROUND
#undef SM3_EXPAND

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
