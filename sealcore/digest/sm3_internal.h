// What the portable SM3 engine in sm3.cpp and the x86 ones in sm3_x86.cpp
// share: the word rotation, the message expansion of one block, the
// chaining after the rounds, and the round constants rotated for them.
#ifndef SEALCORE_DIGEST_SM3_INTERNAL_H
#define SEALCORE_DIGEST_SM3_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "platform/byte_order.h"

namespace sealcore {
namespace sm3_internal {

// Written so that compilers emit a single rotate instruction for any n.
inline uint32_t Rotl(uint32_t x, unsigned n) { return (x << (n & 31)) | (x >> ((32 - n) & 31)); }
inline uint32_t P1(uint32_t x) { return x ^ Rotl(x, 15) ^ Rotl(x, 23); }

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
  for (int j = 0; j < 16; ++j) w[j][0] = platform::Load32Be(data + 4 * j);
  for (int j = 16; j < 68; ++j) {
    w[j][0] = P1(w[j - 16][0] ^ w[j - 9][0] ^ Rotl(w[j - 3][0], 15)) ^ Rotl(w[j - 13][0], 7) ^
              w[j - 6][0];
  }
}

// GB/T 32905-2016, 5.3.3: the next chaining value is the registers A..H
// after the 64 rounds XORed into the present one.
__attribute__((always_inline)) inline void Chain(uint32_t* state, uint32_t a, uint32_t b,
                                                 uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                                                 uint32_t g, uint32_t h) {
  state[0] ^= a;
  state[1] ^= b;
  state[2] ^= c;
  state[3] ^= d;
  state[4] ^= e;
  state[5] ^= f;
  state[6] ^= g;
  state[7] ^= h;
}

// T_j rotated by j, which every engine's rounds take, formed once per call
// to the compression rather than once per block. Each engine keeps the 64
// words in its own frame, where the rounds address them from the stack
// pointer instead of tying up a register.
inline void RotateConstants(const uint32_t* t, uint32_t* tj) {
  for (unsigned j = 0; j < 64; ++j) tj[j] = Rotl(t[j], j % 32);
}

}  // namespace sm3_internal
}  // namespace sealcore

#endif
