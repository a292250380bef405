// The second SHA-1: one pass over a whole message, its schedule kept in a
// 16-word circular buffer (FIPS 180-1, 8, "method 2"), with its own padding
// instead of a context. It shares nothing with sha1.cpp on purpose, so that
// the two can be checked against each other.
#include <cstring>

#include "sha1/sha1.h"
#include "platform/byte_order.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// FIPS 180-1, 8: W[s] with s = t mod 16, rebuilt in place from t = 16 on.
uint32_t Schedule(uint32_t w[16], int t) {
  const int s = t & 15;
  if (t >= 16) w[s] = Rotl(w[(s + 13) & 15] ^ w[(s + 8) & 15] ^ w[(s + 2) & 15] ^ w[s], 1);
  return w[s];
}

void ProcessBlock(uint32_t h[5], const uint8_t* block) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    w[i] = platform::Load32Be(p);
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    switch (t / 20) {
      case 0:
        f = d ^ (b & (c ^ d));
        k = 0x5A827999;
        break;
      case 1:
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
        break;
      case 2:
        f = (b & c) | (d & (b | c));
        k = 0x8F1BBCDC;
        break;
      default:
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
        break;
    }
    const uint32_t temp = Rotl(a, 5) + f + e + Schedule(w, t) + k;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  platform::SecureZero(w, sizeof w);
}

}  // namespace

void Sha1AlgoStart(uint32_t h[5]) {
  static constexpr uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};
  std::memcpy(h, kInitial, sizeof kInitial);
}

void Sha1AlgoBlocks(uint32_t h[5], const uint8_t* blocks, size_t count) {
  for (size_t i = 0; i < count; ++i) ProcessBlock(h, blocks + i * kSha1BlockSize);
}

void Sha1AlgoFinish(uint32_t h[5], const uint8_t* tail, size_t tail_length, uint64_t total_length,
                    uint8_t digest[kSha1DigestSize]) {
  // The tail, the 0x80 byte and, when at least eight bytes are left behind
  // them, the bit length; otherwise the length goes into one more block.
  uint8_t last[2 * kSha1BlockSize] = {};
  if (tail_length) std::memcpy(last, tail, tail_length);
  last[tail_length] = 0x80;
  const size_t blocks = tail_length + 9 <= kSha1BlockSize ? 1 : 2;
  const uint64_t bits = total_length << 3;
  uint8_t* len = last + blocks * kSha1BlockSize - 8;
  platform::Store64Be(len, bits);
  Sha1AlgoBlocks(h, last, blocks);

  for (int i = 0; i < 5; ++i) platform::Store32Be(digest + 4 * i, h[i]);
  platform::SecureZero(last, sizeof last);
  platform::SecureZero(h, 5 * sizeof(uint32_t));
}

void Sha1Algo(const uint8_t* data, size_t length, uint8_t digest[kSha1DigestSize]) {
  uint32_t h[5];
  Sha1AlgoStart(h);
  const size_t whole = length / kSha1BlockSize;
  Sha1AlgoBlocks(h, data, whole);
  const uint8_t* tail = data ? data + whole * kSha1BlockSize : nullptr;
  Sha1AlgoFinish(h, tail, length - whole * kSha1BlockSize, length, digest);
}

}  // namespace cardcrypt
