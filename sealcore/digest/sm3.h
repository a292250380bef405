// SM3 hash (GB/T 32905-2016, ISO/IEC 10118-3).
#ifndef SEALCORE_DIGEST_SM3_H
#define SEALCORE_DIGEST_SM3_H

#include <cstddef>
#include <cstdint>

#include "sealcore.h"

namespace sealcore {

constexpr size_t kSm3BlockSize = 64;
constexpr size_t kSm3DigestSize = QEN_SM3_DIGEST_SIZE;

// The ways this build can compress blocks. All give the same digests; they
// differ in speed and in the instructions they need.
enum class Sm3Engine : uint8_t {
  kPortable,    // C, one block at a time
  kRorx,        // BMI2 rounds, one block's message words expanded at a time
  kRorxAvx512,  // BMI2 rounds, message words of sixteen blocks expanded at
                // once with AVX-512 (blocks of a run short of sixteen as kRorx)
};

// True when this processor can run |engine|.
bool Sm3EngineAvailable(Sm3Engine engine);

// The fastest engine this processor can run.
Sm3Engine Sm3BestEngine();

struct Sm3Context {
  uint32_t state[8];             // chaining value A..H
  uint32_t bitCountLow;          // message length in bits, low word
  uint32_t bitCountHigh;         // and high word
  uint32_t t[64];                // the round constants T_j, unrotated
  uint8_t block[kSm3BlockSize];  // bytes not yet compressed
  Sm3Engine engine;              // Sm3Init's choice; tests may set another
};

// Starts a digest on the fastest engine the processor has.
void Sm3Init(Sm3Context* ctx);

// Absorbs |count| bytes. Whole blocks are compressed straight from |data|;
// only a partial head and tail pass through the context's block buffer.
void Sm3Update(Sm3Context* ctx, const uint8_t* data, uint32_t count);

// Pads, writes the 32-byte digest (A..H, each big-endian) and wipes |ctx|.
void Sm3Final(Sm3Context* ctx, uint8_t* digest);

// The compression function over |blocks| consecutive 64-byte blocks, on
// |engine|, which must be available. The engines written in assembly take
// the round constants from |t| like the others.
void Sm3Compress(Sm3Engine engine, uint32_t* state, const uint32_t* t, const uint8_t* data,
                 size_t blocks);

}  // namespace sealcore

#endif
