#include "cipher/sm4.h"

#include <array>

#include "platform/byte_order.h"
#include "cipher/sm4_x86.h"

namespace sealcore {
namespace {

// GB/T 32907-2016, 6.2: the S-box.
constexpr uint8_t kSbox[256] = {
    0xd6, 0x90, 0xe9, 0xfe, 0xcc, 0xe1, 0x3d, 0xb7, 0x16, 0xb6, 0x14, 0xc2, 0x28, 0xfb, 0x2c, 0x05,
    0x2b, 0x67, 0x9a, 0x76, 0x2a, 0xbe, 0x04, 0xc3, 0xaa, 0x44, 0x13, 0x26, 0x49, 0x86, 0x06, 0x99,
    0x9c, 0x42, 0x50, 0xf4, 0x91, 0xef, 0x98, 0x7a, 0x33, 0x54, 0x0b, 0x43, 0xed, 0xcf, 0xac, 0x62,
    0xe4, 0xb3, 0x1c, 0xa9, 0xc9, 0x08, 0xe8, 0x95, 0x80, 0xdf, 0x94, 0xfa, 0x75, 0x8f, 0x3f, 0xa6,
    0x47, 0x07, 0xa7, 0xfc, 0xf3, 0x73, 0x17, 0xba, 0x83, 0x59, 0x3c, 0x19, 0xe6, 0x85, 0x4f, 0xa8,
    0x68, 0x6b, 0x81, 0xb2, 0x71, 0x64, 0xda, 0x8b, 0xf8, 0xeb, 0x0f, 0x4b, 0x70, 0x56, 0x9d, 0x35,
    0x1e, 0x24, 0x0e, 0x5e, 0x63, 0x58, 0xd1, 0xa2, 0x25, 0x22, 0x7c, 0x3b, 0x01, 0x21, 0x78, 0x87,
    0xd4, 0x00, 0x46, 0x57, 0x9f, 0xd3, 0x27, 0x52, 0x4c, 0x36, 0x02, 0xe7, 0xa0, 0xc4, 0xc8, 0x9e,
    0xea, 0xbf, 0x8a, 0xd2, 0x40, 0xc7, 0x38, 0xb5, 0xa3, 0xf7, 0xf2, 0xce, 0xf9, 0x61, 0x15, 0xa1,
    0xe0, 0xae, 0x5d, 0xa4, 0x9b, 0x34, 0x1a, 0x55, 0xad, 0x93, 0x32, 0x30, 0xf5, 0x8c, 0xb1, 0xe3,
    0x1d, 0xf6, 0xe2, 0x2e, 0x82, 0x66, 0xca, 0x60, 0xc0, 0x29, 0x23, 0xab, 0x0d, 0x53, 0x4e, 0x6f,
    0xd5, 0xdb, 0x37, 0x45, 0xde, 0xfd, 0x8e, 0x2f, 0x03, 0xff, 0x6a, 0x72, 0x6d, 0x6c, 0x5b, 0x51,
    0x8d, 0x1b, 0xaf, 0x92, 0xbb, 0xdd, 0xbc, 0x7f, 0x11, 0xd9, 0x5c, 0x41, 0x1f, 0x10, 0x5a, 0xd8,
    0x0a, 0xc1, 0x31, 0x88, 0xa5, 0xcd, 0x7b, 0xbd, 0x2d, 0x74, 0xd0, 0x12, 0xb8, 0xe5, 0xb4, 0xb0,
    0x89, 0x69, 0x97, 0x4a, 0x0c, 0x96, 0x77, 0x7e, 0x65, 0xb9, 0xf1, 0x09, 0xc5, 0x6e, 0xc6, 0x84,
    0x18, 0xf0, 0x7d, 0xec, 0x3a, 0xdc, 0x4d, 0x20, 0x79, 0xee, 0x5f, 0x3e, 0xd7, 0xcb, 0x39, 0x48,
};

// GB/T 32907-2016, 7.3: the system parameters FK.
constexpr uint32_t kFk[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t Tau(uint32_t a) {
  return uint32_t(kSbox[a >> 24]) << 24 | uint32_t(kSbox[(a >> 16) & 0xff]) << 16 |
         uint32_t(kSbox[(a >> 8) & 0xff]) << 8 | kSbox[a & 0xff];
}

constexpr uint32_t L(uint32_t b) {
  return b ^ Rotl(b, 2) ^ Rotl(b, 10) ^ Rotl(b, 18) ^ Rotl(b, 24);
}
constexpr uint32_t LKey(uint32_t b) { return b ^ Rotl(b, 13) ^ Rotl(b, 23); }

// GB/T 32907-2016, 7.3: CK_i, whose byte j is (4i + j) * 7 mod 256, most
// significant byte first.
constexpr std::array<uint32_t, kSm4Rounds> MakeCk() {
  std::array<uint32_t, kSm4Rounds> ck{};
  for (int i = 0; i < kSm4Rounds; ++i) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j) w = w << 8 | uint32_t(((4 * i + j) * 7) & 0xff);
    ck[i] = w;
  }
  return ck;
}
constexpr std::array<uint32_t, kSm4Rounds> kCk = MakeCk();

// T = L(tau(x)) split by input byte: L is linear, so T(x) is the XOR of four
// table entries, one per byte, each already run through S and L. This is the
// usual software SM4; it trades 4 KiB of tables for the per-round rotations.
struct RoundTables {
  uint32_t t[4][256];
};
constexpr RoundTables MakeRoundTables() {
  RoundTables tables{};
  for (uint32_t b = 0; b < 256; ++b) {
    for (int k = 0; k < 4; ++k) tables.t[k][b] = L(uint32_t(kSbox[b]) << (24 - 8 * k));
  }
  return tables;
}
alignas(64) constexpr RoundTables kTables = MakeRoundTables();

inline uint32_t T(uint32_t x) {
  return kTables.t[0][x >> 24] ^ kTables.t[1][(x >> 16) & 0xff] ^ kTables.t[2][(x >> 8) & 0xff] ^
         kTables.t[3][x & 0xff];
}

using platform::Load32Le;
using platform::Store32Le;

// Round keys are read through |step| (+1 to encipher, -1 to decipher) so that
// one loop serves both directions without a reversed copy of the schedule.
template <int kStep>
inline void CryptBlock(const uint32_t* rk, uint8_t* block) {
  uint32_t x0 = Load32Le(block), x1 = Load32Le(block + 4);
  uint32_t x2 = Load32Le(block + 8), x3 = Load32Le(block + 12);
  for (int i = 0; i < kSm4Rounds; i += 4) {
    x0 ^= T(x1 ^ x2 ^ x3 ^ rk[kStep * i]);
    x1 ^= T(x2 ^ x3 ^ x0 ^ rk[kStep * (i + 1)]);
    x2 ^= T(x3 ^ x0 ^ x1 ^ rk[kStep * (i + 2)]);
    x3 ^= T(x0 ^ x1 ^ x2 ^ rk[kStep * (i + 3)]);
  }
  // The output is X35, X34, X33, X32: the last four words in reverse.
  Store32Le(block, x3);
  Store32Le(block + 4, x2);
  Store32Le(block + 8, x1);
  Store32Le(block + 12, x0);
}

// Several independent blocks per pass let the CPU overlap their table
// lookups, which the serial round chain of a single block cannot.
template <int kStep, int kWays>
inline void CryptBlocksInterleaved(const uint32_t* rk, uint8_t* buf) {
  uint32_t x[kWays][4];
  for (int w = 0; w < kWays; ++w) {
    for (int i = 0; i < 4; ++i) x[w][i] = Load32Le(buf + 16 * w + 4 * i);
  }
  for (int r = 0; r < kSm4Rounds; r += 4) {
    for (int i = 0; i < 4; ++i) {
      const uint32_t k = rk[kStep * (r + i)];
      for (int w = 0; w < kWays; ++w) {
        x[w][i] ^= T(x[w][(i + 1) & 3] ^ x[w][(i + 2) & 3] ^ x[w][(i + 3) & 3] ^ k);
      }
    }
  }
  for (int w = 0; w < kWays; ++w) {
    for (int i = 0; i < 4; ++i) Store32Le(buf + 16 * w + 4 * i, x[w][3 - i]);
  }
}

template <int kStep>
void CryptBlocksWithTables(const uint32_t* rk, uint8_t* buf, size_t blocks) {
  // Four ways: two gain little over one, and beyond four the sixteen state
  // words no longer fit the registers.
  constexpr int kWays = 4;
  for (; blocks >= kWays; blocks -= kWays, buf += kWays * kSm4BlockSize) {
    CryptBlocksInterleaved<kStep, kWays>(rk, buf);
  }
  for (; blocks > 0; --blocks, buf += kSm4BlockSize) CryptBlock<kStep>(rk, buf);
}

template <int kStep>
void CryptBlocks(const uint32_t* rk, uint8_t* buf, size_t blocks) {
  const size_t done = Sm4VectorBlocks(Sm4BestVectorEngine(), rk, kStep, buf, blocks);
  buf += done * kSm4BlockSize;
  blocks -= done;
  CryptBlocksWithTables<kStep>(rk, buf, blocks);
}

}  // namespace

void Sm4ExpandKey(const uint8_t* key, Sm4Key* out) {
  uint32_t k[4];
  for (int i = 0; i < 4; ++i) k[i] = Load32Le(key + 4 * i) ^ kFk[i];
  for (int i = 0; i < kSm4Rounds; ++i) {
    const uint32_t next = k[0] ^ LKey(Tau(k[1] ^ k[2] ^ k[3] ^ kCk[i]));
    k[0] = k[1];
    k[1] = k[2];
    k[2] = k[3];
    k[3] = next;
    out->rk[i] = next;
  }
}

void Sm4EncryptBlocks(const Sm4Key& key, uint8_t* buf, size_t blocks) {
  CryptBlocks<1>(key.rk, buf, blocks);
}

void Sm4DecryptBlocks(const Sm4Key& key, uint8_t* buf, size_t blocks) {
  CryptBlocks<-1>(key.rk + kSm4Rounds - 1, buf, blocks);
}

}  // namespace sealcore
