// The sample base64: RFC 4648 base64 with '*' (62), '-' (63) and '[' as
// padding, never broken into lines.
#ifndef SEALCORE_CODEC_SAMPLE_BASE64_H
#define SEALCORE_CODEC_SAMPLE_BASE64_H

#include <cstddef>
#include <cstdint>

namespace sealcore {

// Characters needed for |n| bytes: 4 * ceil(n / 3).
constexpr size_t Base64EncodedLength(size_t n) { return (n + 2) / 3 * 4; }

// No text of |length| characters decodes to more bytes than this.
constexpr size_t Base64DecodedBound(size_t length) { return length - length / 4; }

// Writes Base64EncodedLength(n) characters to |text|; no terminator.
void Base64Encode(const uint8_t* data, size_t n, char* text);

// Decodes |length| characters into |data|, which holds at least
// Base64DecodedBound(length) bytes; returns the bytes written. Never fails:
// unknown characters count as 0, the first '[' ends the text, and an
// incomplete last group without '[' is dropped.
size_t Base64Decode(const char* text, size_t length, uint8_t* data);

}  // namespace sealcore

#endif
