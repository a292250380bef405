/*
 * Computes SM3 as a stream. Sm3Init loads the initial value and the constants and picks the
 * fastest engine. Sm3Update keeps partial blocks in the context and hands whole blocks to
 * Sm3Compress. Sm3Final pads with 0x80, zeros and the 64-bit big-endian bit length, writes the
 * state out and wipes the context. Sm3Compress lets the x86 engines take the blocks first and runs
 * any they leave through the portable rounds below.
 */
#include "digest/sm3.h"

#include <cstring>
#include <initializer_list>

#include "platform/byte_order.h"
#include "platform/secure_zero.h"
#include "digest/sm3_internal.h"
#include "digest/sm3_x86.h"

namespace sealcore {
namespace {

// GB/T 32905-2016, 4.1: the initial value.
constexpr uint32_t kIv[8] = {0x7380166f, 0x4914b2b9, 0x172442d7, 0xda8a0600,
                             0xa96f30bc, 0x163138aa, 0xe38dee4d, 0xb0fb0e4e};
// GB/T 32905-2016, 4.2: T_j for rounds 0-15 and 16-63.
constexpr uint32_t kT0 = 0x79cc4519;
constexpr uint32_t kT1 = 0x7a879d8a;

using sm3_internal::Chain;
using sm3_internal::Expanded;
using sm3_internal::ExpandOne;
using sm3_internal::RotateConstants;
using sm3_internal::Rotl;

// Applied to TT2 to form the new E; the result goes into H, which the renaming makes the next
// round's E.
inline uint32_t P0(uint32_t x) { return x ^ Rotl(x, 9) ^ Rotl(x, 17); }
using platform::Store32Be;

inline uint32_t Ff0(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
// Majority: a bit is set when at least two of x, y and z have it set.
inline uint32_t Ff1(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }
// Choose: each bit of x takes y's bit when set and z's when clear, in three operations.
inline uint32_t Gg1(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }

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

// Each round moves every role one name along, so after four rounds a..h hold A..H again; rounds
// therefore come in fours, and Rounds can chain straight from a..h.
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
  // The state is copied into locals and only XORed back by Chain after round 63, so state never
  // holds a half-processed block.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  // Rounds 0-15 use XOR for both FF and GG, and rounds 16-63 use majority and choose, which
  // matches the split of the constants between kT0 and kT1.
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
  Chain(state, a, b, c, d, e, f, g, h);
}

#undef SM3_FOUR
#undef SM3_ROUND

}  // namespace

// An engine value outside the three listed falls through to false.
bool Sm3EngineAvailable(Sm3Engine engine) {
  switch (engine) {
    case Sm3Engine::kPortable:
      return true;
    case Sm3Engine::kRorx:
    case Sm3Engine::kRorxAvx512:
      return Sm3X86EngineAvailable(engine);
  }
  return false;
}

Sm3Engine Sm3BestEngine() {
  // Engines are tried fastest first; kPortable needs nothing and ends the search, so the result is
  // always one this processor can run.
  for (Sm3Engine e : {Sm3Engine::kRorxAvx512, Sm3Engine::kRorx}) {
    if (Sm3EngineAvailable(e)) return e;
  }
  return Sm3Engine::kPortable;
}

void Sm3Compress(Sm3Engine engine, uint32_t* state, const uint32_t* t, const uint8_t* data,
                 size_t blocks) {
  // The x86 side returns either 0 or all the blocks. It returns 0 for kPortable or in a build
  // without the x86 engines, and the loop below then runs every block; otherwise it returns all of
  // them and this function returns at once.
  const size_t done = Sm3X86Blocks(engine, state, t, data, blocks);
  data += done * kSm3BlockSize;
  blocks -= done;
  if (blocks == 0) return;
  // The constants are rotated once per call rather than once per block, so a long run of blocks
  // pays for this only once.
  uint32_t tj[64];
  RotateConstants(t, tj);
  Expanded<1> one;
  for (; blocks > 0; --blocks, data += kSm3BlockSize) {
    ExpandOne(data, &one);
    Rounds<1>(state, tj, &one.w[0][0]);
  }
  platform::SecureZero(&one, sizeof one);
}

void Sm3Init(Sm3Context* ctx) {
  std::memcpy(ctx->state, kIv, sizeof kIv);
  ctx->bitCountLow = 0;
  ctx->bitCountHigh = 0;
  ctx->engine = Sm3BestEngine();
  // T_j is stored unrotated; each compression rotates it by j mod 32 into its own copy.
  for (int j = 0; j < 64; ++j) ctx->t[j] = j < 16 ? kT0 : kT1;
}

void Sm3Update(Sm3Context* ctx, const uint8_t* data, uint32_t count) {
  if (count == 0) return;
  // Gives the number of bytes already buffered. Only the low word is needed, since 64 divides
  // 2^29: after 70 bytes the low word is 560, which gives index 6.
  const uint32_t index = (ctx->bitCountLow >> 3) % kSm3BlockSize;
  // count << 3 drops count's top three bits, and the count >> 29 step adds them to the high word
  // after the carry out of the low word. A count of 2^29 gives bits 0 and adds 1 to the high word,
  // which is 2^32 bits.
  const uint32_t bits = count << 3;
  ctx->bitCountLow += bits;
  if (ctx->bitCountLow < bits) ++ctx->bitCountHigh;
  ctx->bitCountHigh += count >> 29;

  const uint32_t part = kSm3BlockSize - index;
  // Too few bytes to finish the buffered block, so they are kept and nothing is compressed.
  if (count < part) {
    std::memcpy(ctx->block + index, data, count);
    return;
  }
  // Fills the buffered block and compresses it, then compresses whole blocks straight from data,
  // then keeps the tail. With index 6 and count 200, part is 58, two whole blocks follow and 14
  // bytes are kept; 270 bytes in all leave index 14.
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
  // The length is captured before padding, because the Update calls that add the padding also add
  // to the bit count.
  uint8_t length[8];
  Store32Be(length, ctx->bitCountHigh);
  Store32Be(length + 4, ctx->bitCountLow);
  const uint32_t index = (ctx->bitCountLow >> 3) % kSm3BlockSize;
  // Pads to 56 mod 64 so that the 8-byte length ends a block. Index 3 takes 53 bytes, index 60
  // takes 60 and spills into a second block, and index 56 takes a full 64.
  Sm3Update(ctx, kPadding, index < 56 ? 56 - index : 120 - index);
  // This Update completes the last block and compresses it, leaving nothing buffered.
  Sm3Update(ctx, length, sizeof length);
  for (int i = 0; i < 8; ++i) Store32Be(digest + 4 * i, ctx->state[i]);
  // Wipes the state and any buffered bytes, so ctx needs Sm3Init again before it can be reused.
  platform::SecureZero(ctx, sizeof *ctx);
}

}  // namespace sealcore
