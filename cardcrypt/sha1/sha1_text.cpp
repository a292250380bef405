// The SHA-1 exports' message and digest forms, run on the CPKI work object:
// hex text in and hex text out (SHA1, SHA1_Algo), or a string's own bytes in
// and raw digest bytes out (SHA1_byte). Messages are cut at the work areas.
#include <algorithm>
#include <cstring>

#include "cardcrypt/hex_text.h"
#include "cardcrypt/rsa/pki.h"
#include "cardcrypt/sha1/sha1.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

// Hex text of length L holds L / 2 whole bytes; an odd text's conversion
// has an implied leading '0' and its last character falls outside them.
size_t HexMessageBytes(const char* hexText, size_t area) {
  return std::min(size_t(TextLength(hexText)) / 2, area);
}

void HashIncremental(const uint8_t* message, size_t length, uint8_t digest[kSha1DigestSize]) {
  Sha1Context ctx;
  Sha1Init(&ctx);
  for (size_t done = 0; done < length; done += kSha1BlockSize) {
    Sha1Update(&ctx, message + done, std::min(kSha1BlockSize, length - done));
  }
  Sha1Final(digest, &ctx);
}

}  // namespace

void CPKI::Sha1(const char* hexText, char* out) {
  uint8_t area[kSha1WorkArea] = {};
  uint8_t digest[kSha1DigestSize];
  const size_t length = HexMessageBytes(hexText, sizeof area);
  HexToBytesBounded(area, sizeof area, hexText, TextLength(hexText));
  HashIncremental(area, length, digest);
  BytesToHex(out, digest, 2 * kSha1DigestSize);
  platform::SecureZero(area, sizeof area);
}

void CPKI::Sha1Byte(const char* text, uint8_t* out) {
  uint8_t area[kSha1WorkArea];
  const size_t length = std::min(size_t(TextLength(text)), sizeof area);
  if (length) std::memcpy(area, text, length);
  HashIncremental(area, length, out);
  platform::SecureZero(area, length);
}

void CPKI::Sha1Algo(const char* hexText, char* out) {
  uint8_t area[kSha1AlgoWorkArea] = {};
  uint8_t digest[kSha1DigestSize];
  const size_t length = HexMessageBytes(hexText, sizeof area);
  HexToBytesBounded(area, sizeof area, hexText, TextLength(hexText));
  cardcrypt::Sha1Algo(area, length, digest);
  BytesToHex(out, digest, 2 * kSha1DigestSize);
  platform::SecureZero(area, sizeof area);
}

}  // namespace cardcrypt
