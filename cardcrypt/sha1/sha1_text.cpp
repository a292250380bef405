// The SHA-1 exports' message and digest forms, run on the CPKI work object:
// hex text in and hex text out (SHA1, SHA1_Algo), or a string's own bytes in
// and raw digest bytes out (SHA1_byte). Hex text of any length is converted
// piece by piece through a fixed work area, so a long message costs no more
// stack than a short one and is never cut.
#include <algorithm>
#include <cstring>

#include "hex_text.h"
#include "rsa/pki.h"
#include "sha1/sha1.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

// The message of a hex text: its conversion has an implied leading '0' when
// the text is odd, and only (length / 2) whole bytes of it are hashed, so
// the last character of an odd text falls outside the message.
class HexMessage {
 public:
  explicit HexMessage(const char* text)
      : text_(text), chars_(text ? std::strlen(text) : 0), odd_(chars_ % 2) {}

  size_t Bytes() const { return chars_ / 2; }

  // Message bytes [first, first + count) into |out|. Byte j of an odd text
  // comes from characters 2j - 1 and 2j, byte 0 from character 0 alone; the
  // conversion of an odd run starting at character 0 supplies that lone
  // nibble through its own implied '0'.
  void Convert(size_t first, size_t count, uint8_t* out) const {
    if (count == 0) return;
    const size_t begin = first == 0 ? 0 : 2 * first - odd_;
    const size_t end = 2 * (first + count) - odd_;
    HexToBytes(out, text_ + begin, int(end - begin));
  }

 private:
  const char* text_;
  size_t chars_;
  size_t odd_;
};

}  // namespace

void CPKI::Sha1(const char* hexText, char* out) {
  uint8_t area[kSha1WorkArea];
  uint8_t digest[kSha1DigestSize];
  const HexMessage message(hexText);
  Sha1Context ctx;
  Sha1Init(&ctx);
  for (size_t done = 0; done < message.Bytes();) {
    const size_t piece = std::min(sizeof area, message.Bytes() - done);
    message.Convert(done, piece, area);
    Sha1Update(&ctx, area, piece);
    done += piece;
  }
  Sha1Final(digest, &ctx);
  BytesToHex(out, digest, 2 * kSha1DigestSize);
  platform::SecureZero(area, sizeof area);
  platform::SecureZero(digest, sizeof digest);
}

// The string is its own message: nothing to convert, so nothing to copy.
void CPKI::Sha1Byte(const char* text, uint8_t* out) {
  Sha1Context ctx;
  Sha1Init(&ctx);
  if (text) Sha1Update(&ctx, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  Sha1Final(out, &ctx);
}

void CPKI::Sha1Algo(const char* hexText, char* out) {
  static_assert(kSha1AlgoWorkArea % kSha1BlockSize == 0, "pieces must end on block bounds");
  uint8_t area[kSha1AlgoWorkArea];
  uint8_t digest[kSha1DigestSize];
  const HexMessage message(hexText);
  const size_t total = message.Bytes();
  uint32_t h[5];
  Sha1AlgoStart(h);
  // Whole areas go straight through; the last piece, whatever its size,
  // leaves its incomplete block for the padding.
  size_t done = 0;
  size_t piece = 0;
  do {
    piece = std::min(sizeof area, total - done);
    message.Convert(done, piece, area);
    const size_t whole = piece / kSha1BlockSize;
    Sha1AlgoBlocks(h, area, whole);
    done += piece;
    if (done == total) {
      Sha1AlgoFinish(h, area + whole * kSha1BlockSize, piece - whole * kSha1BlockSize, total,
                     digest);
    }
  } while (done < total);
  BytesToHex(out, digest, 2 * kSha1DigestSize);
  platform::SecureZero(area, sizeof area);
  platform::SecureZero(digest, sizeof digest);
}

}  // namespace cardcrypt
