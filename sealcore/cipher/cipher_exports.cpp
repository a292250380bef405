/*
 * Exports C-callable encipher and decipher entry points over CipherBuffer, turning its true or
 * false result into 1 or 0 for callers outside C++.
 */
#include "sealcore.h"
#include "cipher/buffer_cipher.h"

using sealcore::CipherBuffer;
using sealcore::CipherDirection;

SEALCORE_API int SEALCORE_CALL QENCodeBuffer(const unsigned char* in, unsigned char* out,
                                             size_t length, const char* key) {
  // 0 means the key was refused and |out| left untouched.
  return CipherBuffer(CipherDirection::kEncipher, in, out, length, key) ? 1 : 0;
}

SEALCORE_API int SEALCORE_CALL QENDecodeBuffer(const unsigned char* in, unsigned char* out,
                                               size_t length, const char* key) {
  return CipherBuffer(CipherDirection::kDecipher, in, out, length, key) ? 1 : 0;
}
