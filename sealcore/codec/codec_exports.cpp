/*
 * Exported C entry points for the sample base64 and the zlib codec. The base64 pair refuses
 * negative lengths, answers a size query when the output size is 0, and refuses output buffers
 * that are too small before it calls the sealcore encoder or decoder. The compression pair passes
 * straight to the zlib wrappers and returns their result.
 */
#include <climits>

#include "sealcore.h"
#include "codec/compression.h"
#include "codec/sample_base64.h"

SEALCORE_API int SEALCORE_CALL QENEncodeBinToBase64(const unsigned char* data, int dataLength,
                                                    char* text, int textSize) {
  // Lengths whose text would not fit an int have no answer to return.
  if (dataLength < 0 || dataLength > INT_MAX / 4 * 3 || textSize < 0) return 0;
  // Example: 10 bytes need (10 + 2) / 3 * 4 = 16 characters. The cap on dataLength keeps this at
  // most 2147483644.
  const size_t needed = sealcore::Base64EncodedLength(static_cast<size_t>(dataLength));
  if (textSize == 0) return static_cast<int>(needed);  // a size query reads nothing
  if (static_cast<size_t>(textSize) < needed) return 0;
  if (needed > 0 && (data == nullptr || text == nullptr)) return 0;
  sealcore::Base64Encode(data, static_cast<size_t>(dataLength), text);
  return static_cast<int>(needed);
}

SEALCORE_API int SEALCORE_CALL QENDecodeBase64ToBin(const char* text, int textLength,
                                                    unsigned char* data, int dataSize) {
  if (textLength < 0 || dataSize < 0) return 0;
  // This is an upper bound, not the exact size. For example, 8 characters give 8 - 8 / 4 = 6, and
  // "YWJj[" gives 5 - 1 = 4.
  const size_t bound = sealcore::Base64DecodedBound(static_cast<size_t>(textLength));
  if (dataSize == 0) return static_cast<int>(bound);  // a size query reads nothing
  if (static_cast<size_t>(dataSize) < bound) return 0;
  if (textLength > 0 && (text == nullptr || data == nullptr)) return 0;
  return static_cast<int>(sealcore::Base64Decode(text, static_cast<size_t>(textLength), data));
}

SEALCORE_API int SEALCORE_CALL QENCompress(unsigned char* dest, uint32_t* destLength,
                                           const unsigned char* source, uint32_t sourceLength) {
  return sealcore::ZlibCompress(dest, destLength, source, sourceLength);
}

SEALCORE_API int SEALCORE_CALL QENUncompress(unsigned char* dest, uint32_t* destLength,
                                             const unsigned char* source, uint32_t sourceLength) {
  return sealcore::ZlibUncompress(dest, destLength, source, sourceLength);
}
