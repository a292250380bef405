// SHA-1 (FIPS 180-1), twice over: an incremental context behind the SHA1 and
// SHA1_byte exports, and a second, self-contained one-shot routine behind
// SHA1_Algo. Both give the standard digest; the library keeps two because its
// callers have always been able to check one against the other.
//
// SHA-1 is broken for collision resistance; it is here because card
// applications still ask for it, not as a recommendation.
#ifndef CARDCRYPT_SHA1_SHA1_H
#define CARDCRYPT_SHA1_SHA1_H

#include <cstddef>
#include <cstdint>

namespace cardcrypt {

constexpr size_t kSha1DigestSize = 20;
constexpr size_t kSha1BlockSize = 64;

// The work areas through which SHA1 and SHA1_Algo convert their hex text. A
// longer message passes through its area in pieces, so the stack stays
// bounded while every length is hashed whole.
constexpr size_t kSha1WorkArea = 4096;
constexpr size_t kSha1AlgoWorkArea = 2048;

// State words, message length in bits (high word, low word) and the block
// that is being filled; (bit_count_low / 8) mod 64 bytes of it are waiting.
struct Sha1Context {
  uint32_t state[5];
  uint32_t bit_count_high;
  uint32_t bit_count_low;
  uint8_t buffer[kSha1BlockSize];
};

// Sha1Init: standard initial values, length zero.
void Sha1Init(Sha1Context* ctx);

// Sha1Update: hashes |count| more bytes of |data|.
void Sha1Update(Sha1Context* ctx, const uint8_t* data, size_t count);

// Sha1Final: pads, writes the 20 digest bytes to |digest| and clears |ctx|.
void Sha1Final(uint8_t digest[kSha1DigestSize], Sha1Context* ctx);

// Sha1Algo: the second implementation; the digest of |length| bytes of
// |data| in one call, with no context and no allocation.
void Sha1Algo(const uint8_t* data, size_t length, uint8_t digest[kSha1DigestSize]);

// The same implementation for a message that arrives in pieces, with the
// state in the caller's hands rather than in a context: Sha1AlgoStart sets
// the initial values, Sha1AlgoBlocks takes |count| whole 64-byte blocks, and
// Sha1AlgoFinish the last |tail_length| (< 64) bytes, pads them for a
// message of |total_length| bytes, writes the digest and wipes |h|.
void Sha1AlgoStart(uint32_t h[5]);
void Sha1AlgoBlocks(uint32_t h[5], const uint8_t* blocks, size_t count);
void Sha1AlgoFinish(uint32_t h[5], const uint8_t* tail, size_t tail_length, uint64_t total_length,
                    uint8_t digest[kSha1DigestSize]);

}  // namespace cardcrypt

#endif
