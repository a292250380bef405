// SM4 with x86 vector instructions, eight blocks per pass: the S-box through
// the GFNI affine instructions where the processor has them, else through
// AES-NI. Same results as the table code in sm4.cpp.
#ifndef SEALCORE_CIPHER_SM4_X86_H
#define SEALCORE_CIPHER_SM4_X86_H

#include <cstddef>
#include <cstdint>

namespace sealcore {

enum class Sm4VectorEngine {
  kNone,   // no usable instructions: the table code does everything
  kAesni,  // AES-NI and SSSE3
  kGfni,   // GFNI and SSSE3
};

// The fastest engine this processor can run.
Sm4VectorEngine Sm4BestVectorEngine();

// True when this processor can run |engine|.
bool Sm4VectorEngineAvailable(Sm4VectorEngine engine);

// Runs the 32 rounds over |blocks| 16-byte blocks of |buf| in place with
// |engine|, taking round key i from rk[step * i] (step is +1 to encipher, -1
// to decipher). Handles whole groups of eight blocks and returns how many it
// did (0 for kNone).
size_t Sm4VectorBlocks(Sm4VectorEngine engine, const uint32_t* rk, int step, uint8_t* buf,
                       size_t blocks);

}  // namespace sealcore

#endif
