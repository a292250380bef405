#include "hex_text.h"

#include <algorithm>
#include <cstring>

namespace cardcrypt {
namespace {

// The card terminals' rule, kept character for character: it accepts either
// case, at the price of mapping non-hex characters to arbitrary nibbles
// instead of rejecting them. Laid out as a table of all 256 characters.
constexpr unsigned char RuleNibble(unsigned char c) {
  if (c == ' ') c = 0;
  if ((c & 0x10) == 0 && c != 0) c = static_cast<unsigned char>(c + 9);
  return c & 0x0F;
}

struct NibbleTable {
  unsigned char of[256];
};

constexpr NibbleTable MakeNibbleTable() {
  NibbleTable t{};
  for (int c = 0; c < 256; ++c) t.of[c] = RuleNibble(static_cast<unsigned char>(c));
  return t;
}

constexpr NibbleTable kNibbles = MakeNibbleTable();
constexpr char kHexDigits[] = "0123456789ABCDEF";

unsigned char NibbleOf(unsigned char c) { return kNibbles.of[c]; }

char HexDigit(unsigned nibble) { return kHexDigits[nibble & 0x0F]; }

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
  int i = 0;
  for (; i + 1 < count; i += 2) {
    const unsigned char byte = bytes[i / 2];
    out[i] = HexDigit(byte >> 4);
    out[i + 1] = HexDigit(byte & 0x0F);
  }
  if (i < count) out[i] = HexDigit(bytes[i / 2] >> 4);
}

void HexToBytesBounded(unsigned char* out, size_t capacity, const char* text, int length) {
  if (capacity == 0) return;
  out[0] = 0;
  if (length <= 0) return;
  // Characters from the terminator on read as 0, so only those before it are
  // looked at; an odd length puts an implied '0' before the first one.
  const int present = text == nullptr ? 0 : static_cast<int>(strnlen(text, size_t(length)));
  const int odd = length % 2;
  const size_t bytes = std::min((static_cast<size_t>(length) + odd) / 2, capacity);
  for (size_t j = 0; j < bytes; ++j) {
    const int high = 2 * static_cast<int>(j) - odd, low = high + 1;
    const unsigned char h = high >= 0 && high < present ? NibbleOf(text[high]) : 0;
    const unsigned char l = low < present ? NibbleOf(text[low]) : 0;
    out[j] = static_cast<unsigned char>(h << 4 | l);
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
