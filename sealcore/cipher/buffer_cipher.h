// The buffer cipher: SM4 in ECB mode over whole blocks, the tail in clear.
#ifndef SEALCORE_CIPHER_BUFFER_CIPHER_H
#define SEALCORE_CIPHER_BUFFER_CIPHER_H

#include <cstddef>
#include <cstdint>

namespace sealcore {

// The key every signature sample is enciphered with.
extern const char kSampleKey[];

enum class CipherDirection { kEncipher, kDecipher };

// True when |key| is a zero-terminated text of exactly 16 characters.
bool IsBufferKey(const char* key);

// Copies |length| bytes from |in| to |out| (which may be |in|) and runs SM4
// over the floor(length / 16) whole blocks; the tail stays in clear. Each call
// expands its own key schedule and wipes it afterwards. Returns false, with
// nothing written, when |key| is refused.
bool CipherBuffer(CipherDirection direction, const uint8_t* in, uint8_t* out, size_t length,
                  const char* key);

}  // namespace sealcore

#endif
