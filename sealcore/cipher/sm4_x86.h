// SM4 with x86 vector instructions: the S-box through the GFNI affine
// instructions where the processor has them, else through AES-NI, on 128-bit
// vectors (eight blocks per pass), 256-bit ones with VAES (sixteen) or
// 512-bit ones with AVX-512 (thirty-two). Same results as the table code in
// sm4.cpp. None of the engines reads memory at an address that depends on
// the key or the data.
#ifndef SEALCORE_CIPHER_SM4_X86_H
#define SEALCORE_CIPHER_SM4_X86_H

#include <cstddef>
#include <cstdint>

namespace sealcore {

enum class Sm4VectorEngine {
  kNone,        // no usable instructions: the table code does everything
  kAesni,       // AES-NI and SSSE3
  kGfni,        // GFNI and SSSE3
  kVaesAvx2,    // VAES, AES-NI and AVX2
  kGfniAvx512,  // GFNI, AVX-512F and AVX-512BW
};

// The fastest engine this processor can run.
Sm4VectorEngine Sm4BestVectorEngine();

// True when this processor can run |engine|.
bool Sm4VectorEngineAvailable(Sm4VectorEngine engine);

// Runs the 32 rounds over |blocks| 16-byte blocks of |buf| in place with
// |engine|, taking round key i from rk[step * i] (step is +1 to encipher, -1
// to decipher). Returns how many blocks it did: the 128-bit engines do whole
// groups of eight, the 256- and 512-bit ones every block, and kNone none.
size_t Sm4VectorBlocks(Sm4VectorEngine engine, const uint32_t* rk, int step, uint8_t* buf,
                       size_t blocks);

}  // namespace sealcore

#endif
