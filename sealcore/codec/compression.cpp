/*
 * Wraps zlib's compress2, at kSampleCompressionLevel, and uncompress for 32-bit lengths, carrying
 * the in/out length through zlib's uLongf and back.
 */
#include "codec/compression.h"

#include <zlib.h>

namespace sealcore {

int ZlibCompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source,
                 uint32_t sourceLength) {
  // A null length pointer is refused with zlib's own stream error code, and zlib is never reached.
  if (destLength == nullptr) return Z_STREAM_ERROR;
  uLongf size = *destLength;
  const int rc = compress2(dest, &size, source, sourceLength, kSampleCompressionLevel);
  *destLength = static_cast<uint32_t>(size);  // as zlib reports it, failures included
  return rc;
}

int ZlibUncompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source,
                   uint32_t sourceLength) {
  if (destLength == nullptr) return Z_STREAM_ERROR;
  uLongf size = *destLength;
  const int rc = uncompress(dest, &size, source, sourceLength);
  *destLength = static_cast<uint32_t>(size);  // as zlib reports it, failures included
  return rc;
}

}  // namespace sealcore
