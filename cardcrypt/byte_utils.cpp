/*
 * Folds hex text or raw bytes into a one-byte XOR, XORs two short hex strings, and reverses a hex
 * string's byte order. Each converts its hex input into a zeroed fixed buffer, cut at the header's
 * limits, works on the bytes there, and writes the result back as hex text.
 */
#include "byte_utils.h"

#include <algorithm>
#include <cstring>

#include "hex_text.h"

namespace cardcrypt {

void XorHexBytes(char* out, const char* hexText, int length) {
  unsigned char bytes[kXorBytesMax + 1] = {};
  // Only length mod 256 bytes are folded: length 258 folds 2 bytes, and length 0 leaves x at 0.
  const int count = ByteCountMod256(length);
  HexToBytesBounded(bytes, sizeof bytes, hexText, 2 * count);
  unsigned char x = 0;
  for (int i = 0; i < count; ++i) x ^= bytes[i];
  BytesToHex(out, &x, 2);
}

void XorRawBytes(unsigned char* out, const unsigned char* data, int length) {
  unsigned char x = 0;
  for (int i = 0; i < length; ++i) x ^= data[i];
  out[0] = x;
}

void XorHexInPlace(char* inOut, const char* hexText, int length) {
  unsigned char a[kStrXorChars / 2] = {};
  unsigned char b[kStrXorChars / 2] = {};
  HexToBytesBounded(a, sizeof a, inOut, length);
  HexToBytesBounded(b, sizeof b, hexText, length);
  // Capped at 16 characters, so at most 8 bytes of each operand are XORed; an odd length drops its
  // last character.
  const int chars = std::min(length, kStrXorChars);
  for (int i = 0; i < chars / 2; ++i) a[i] ^= b[i];
  // Callers chain this on short fixed buffers and rely on the old text being
  // cut off even when fewer than four characters come back.
  std::memset(inOut, 0, 4);
  BytesToHex(inOut, a, chars);
}

void ReverseHexBytes(char* inOut) {
  unsigned char bytes[kReverseChars / 2] = {};
  const int chars = std::min(TextLength(inOut), kReverseChars);
  HexToBytesBounded(bytes, sizeof bytes, inOut, chars);
  const int n = chars / 2;
  std::reverse(bytes, bytes + n);
  std::memset(inOut, 0, 4);
  BytesToHex(inOut, bytes, chars);
}

}  // namespace cardcrypt
