// SM4 on the AES instructions, four blocks to a vector, for x86 processors
// that have AES-NI and SSSE3. Same results as the table code in sm4.cpp.
#ifndef SEALCORE_CIPHER_SM4_AESNI_H
#define SEALCORE_CIPHER_SM4_AESNI_H

#include <cstddef>
#include <cstdint>

namespace sealcore {

// True when this processor can run Sm4AesniBlocks.
bool Sm4AesniAvailable();

// Runs the 32 rounds over |blocks| 16-byte blocks of |buf| in place, taking
// round key i from rk[step * i] (step is +1 to encipher, -1 to decipher).
// Handles whole groups of eight blocks and returns how many it did.
size_t Sm4AesniBlocks(const uint32_t* rk, int step, uint8_t* buf, size_t blocks);

}  // namespace sealcore

#endif
