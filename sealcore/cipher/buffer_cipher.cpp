/*
 * Copies the input to the output, then enciphers or deciphers it in place with SM4 under a key of
 * exactly kSm4KeySize characters; bytes past the last whole block stay as copied.
 */
#include "cipher/buffer_cipher.h"

#include <cstring>

#include "platform/secure_zero.h"
#include "cipher/sm4.h"

namespace sealcore {

const char kSampleKey[] = "mkqvtrhwzbnjxlcd";

bool IsBufferKey(const char* key) {
  // Scanning at most one character beyond the key size rejects longer keys without reading
  // further.
  return key != nullptr && strnlen(key, kSm4KeySize + 1) == kSm4KeySize;
}

bool CipherBuffer(CipherDirection direction, const uint8_t* in, uint8_t* out, size_t length,
                  const char* key) {
  if (!IsBufferKey(key)) return false;
  // Zero length succeeds even with null buffers.
  if (length == 0) return true;
  if (in == nullptr || out == nullptr) return false;
  if (in != out) std::memmove(out, in, length);

  Sm4Key schedule;
  Sm4ExpandKey(reinterpret_cast<const uint8_t*>(key), &schedule);
  if (direction == CipherDirection::kEncipher) {
    Sm4EncryptBlocks(schedule, out, length / kSm4BlockSize);
  } else {
    Sm4DecryptBlocks(schedule, out, length / kSm4BlockSize);
  }
  // Wipes the expanded key before returning.
  platform::SecureZero(&schedule, sizeof schedule);
  return true;
}

}  // namespace sealcore
