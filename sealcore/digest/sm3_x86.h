// SM3's compression with x86 instructions: the rounds in assembly with
// BMI2's RORX (x86-64 only), and with AVX-512 the message expansion of
// sixteen blocks at once (GCC builds only). Same digests as the C rounds in
// sm3.cpp.
#ifndef SEALCORE_DIGEST_SM3_X86_H
#define SEALCORE_DIGEST_SM3_X86_H

#include <cstddef>
#include <cstdint>

#include "digest/sm3.h"

namespace sealcore {

// True when this build has |engine| (kRorx or kRorxAvx512) and this
// processor can run it; false for kPortable.
bool Sm3X86EngineAvailable(Sm3Engine engine);

// Compresses |blocks| consecutive 64-byte blocks at |data| into |state| with
// |engine|, taking the unrotated round constants from |t|. Returns how many
// blocks it did: all of them for kRorx and kRorxAvx512 where the build has
// the RORX rounds, none for kPortable or where it lacks them.
size_t Sm3X86Blocks(Sm3Engine engine, uint32_t* state, const uint32_t* t, const uint8_t* data,
                    size_t blocks);

}  // namespace sealcore

#endif
