// zlib streams (RFC 1950) at the sample format's fixed level 9.
#ifndef SEALCORE_CODEC_COMPRESSION_H
#define SEALCORE_CODEC_COMPRESSION_H

#include <cstdint>

namespace sealcore {

constexpr int kSampleCompressionLevel = 9;

// compress2 at level 9 and uncompress, with 32-bit lengths. Both return
// zlib's own result codes; |destLength| is in/out as in zlib.
int ZlibCompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source, uint32_t sourceLength);
int ZlibUncompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source,
                   uint32_t sourceLength);

}  // namespace sealcore

#endif
