#include "cardcrypt/hex_text.h"

#include <cstring>

namespace cardcrypt {
namespace {

// The card terminals' rule, kept character for character: it needs no table
// and accepts either case, at the price of mapping non-hex characters to
// arbitrary nibbles instead of rejecting them.
unsigned char NibbleOf(unsigned char c) {
  if (c == ' ') c = 0;
  if ((c & 0x10) == 0 && c != 0) c = static_cast<unsigned char>(c + 9);
  return c & 0x0F;
}

char HexDigit(unsigned nibble) {
  return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
}

// One character at position |i| of a |length|-character text into |out|.
void StoreNibble(unsigned char* out, int i, int length, unsigned char nibble) {
  const int position = i + (length % 2);
  unsigned char& byte = out[position / 2];
  if (position % 2 == 0) {
    byte = static_cast<unsigned char>(nibble << 4);
  } else {
    byte = static_cast<unsigned char>(byte | nibble);
  }
}

}  // namespace

void HexToBytes(unsigned char* out, const char* text, int length) {
  out[0] = 0;
  for (int i = 0; i < length; ++i) {
    StoreNibble(out, i, length, NibbleOf(static_cast<unsigned char>(text[i])));
  }
}

void BytesToHex(char* out, const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const unsigned char byte = bytes[i / 2];
    out[i] = HexDigit(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
  }
}

void HexToBytesBounded(unsigned char* out, size_t capacity, const char* text, int length) {
  if (capacity == 0) return;
  out[0] = 0;
  bool ended = text == nullptr;
  for (int i = 0; i < length; ++i) {
    if (static_cast<size_t>((i + length % 2) / 2) >= capacity) break;
    unsigned char c = 0;
    if (!ended) {
      c = static_cast<unsigned char>(text[i]);
      ended = c == 0;
    }
    StoreNibble(out, i, length, NibbleOf(c));
  }
}

int TextLength(const char* text) {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  // No buffer of this library comes near 2 GiB; clamping keeps the int
  // arithmetic of the callers defined.
  return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

}  // namespace cardcrypt
