// SM3 hash (GB/T 32905-2016, ISO/IEC 10118-3).
#ifndef SEALCORE_DIGEST_SM3_H
#define SEALCORE_DIGEST_SM3_H

#include <cstddef>
#include <cstdint>

namespace sealcore {

constexpr size_t kSm3BlockSize = 64;
constexpr size_t kSm3DigestSize = 32;

struct Sm3Context {
  uint32_t state[8];             // chaining value A..H
  uint32_t bitCountLow;          // message length in bits, low word
  uint32_t bitCountHigh;         // and high word
  uint32_t t[64];                // the round constants T_j, unrotated
  uint8_t block[kSm3BlockSize];  // bytes not yet compressed
};

void Sm3Init(Sm3Context* ctx);

// Absorbs |count| bytes. Whole blocks are compressed straight from |data|;
// only a partial head and tail pass through the context's block buffer.
void Sm3Update(Sm3Context* ctx, const uint8_t* data, uint32_t count);

// Pads, writes the 32-byte digest (A..H, each big-endian) and wipes |ctx|.
void Sm3Final(Sm3Context* ctx, uint8_t* digest);

// The compression function over |blocks| consecutive 64-byte blocks.
void Sm3Compress(uint32_t* state, const uint32_t* t, const uint8_t* data, size_t blocks);

}  // namespace sealcore

#endif
