/*
 * Computes SHA-1 incrementally, building the full 80-word schedule for each 64-byte block.
 * Sha1Init sets the state and a zero bit length, and Sha1Update keeps a partial block in the
 * context's buffer while compressing each complete one. Sha1Final pads through Sha1Update, writes
 * the state big-endian as the digest and wipes the context, so the context needs Sha1Init again
 * before reuse.
 */
#include "sha1/sha1.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

// FIPS 180-1, 7: the initial hash value H0..H4.
constexpr uint32_t kInitialState[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// FIPS 180-1, 5: the constants K for rounds 0-19, 20-39, 40-59, 60-79.
constexpr uint32_t kRoundConstant[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

// n must be between 1 and 31, since a shift by 32 is undefined; the callers here pass 1, 5 and 30.
constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// FIPS 180-1, 7 (method 1): the full 80-word schedule, then 80 rounds.
void Compress(uint32_t state[5], const uint8_t block[kSha1BlockSize]) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = platform::Load32Be(block + 4 * t);
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f;
    if (t < 20) {
      f = (b & c) | (~b & d);
    } else if (t < 40 || t >= 60) {
      f = b ^ c ^ d;
    } else {
      f = (b & c) | (b & d) | (c & d);
    }
    // t / 20 picks the round constant, so t = 45 uses kRoundConstant[2].
    const uint32_t temp = Rotl(a, 5) + f + e + w[t] + kRoundConstant[t / 20];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  platform::SecureZero(w, sizeof w);
}

}  // namespace

void Sha1Init(Sha1Context* ctx) {
  std::memcpy(ctx->state, kInitialState, sizeof kInitialState);
  ctx->bit_count_high = 0;
  ctx->bit_count_low = 0;
}

void Sha1Update(Sha1Context* ctx, const uint8_t* data, size_t count) {
  // This is the byte count before this call, modulo 64: after 70 bytes, 560 >> 3 is 70 and 70 & 63
  // is 6 bytes waiting.
  size_t waiting = (ctx->bit_count_low >> 3) & 63;

  // The length is counted modulo 2^64 bits in two words; carry by hand.
  const uint64_t add = uint64_t(count) << 3;
  const uint32_t old_low = ctx->bit_count_low;
  ctx->bit_count_low += uint32_t(add);
  // The low word wrapped exactly when its new value is below the old one, which carries one into
  // the high word.
  ctx->bit_count_high += uint32_t(add >> 32) + (ctx->bit_count_low < old_low ? 1 : 0);

  size_t used = 0;
  if (waiting + count >= kSha1BlockSize) {
    used = kSha1BlockSize - waiting;
    std::memcpy(ctx->buffer + waiting, data, used);
    Compress(ctx->state, ctx->buffer);
    // Whole blocks go straight from the input.
    for (; used + kSha1BlockSize <= count; used += kSha1BlockSize)
      Compress(ctx->state, data + used);
    waiting = 0;
  }
  if (count > used) std::memcpy(ctx->buffer + waiting, data + used, count - used);
}

void Sha1Final(uint8_t digest[kSha1DigestSize], Sha1Context* ctx) {
  uint8_t length_bytes[8];
  // The length is captured before padding because the padding's own Sha1Update calls add to the
  // count.
  platform::Store32Be(length_bytes, ctx->bit_count_high);
  platform::Store32Be(length_bytes + 4, ctx->bit_count_low);

  static const uint8_t kPadding[kSha1BlockSize] = {0x80};
  const size_t waiting = (ctx->bit_count_low >> 3) & 63;
  // If waiting is 55, the pad is one 0x80 byte and the length ends the block; if it is 56, 64
  // bytes of padding plus 8 of length fill two blocks.
  const size_t pad = waiting < 56 ? 56 - waiting : 120 - waiting;
  Sha1Update(ctx, kPadding, pad);
  Sha1Update(ctx, length_bytes, 8);

  for (int i = 0; i < 5; ++i) platform::Store32Be(digest + 4 * i, ctx->state[i]);
  platform::SecureZero(ctx, sizeof *ctx);
}

}  // namespace cardcrypt
