#include "codec/sample_base64.h"

#include <array>

namespace sealcore {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
constexpr char kPad = '[';

// Reverse alphabet; characters outside it decode as 0 rather than failing,
// which is what every reader of the format does.
constexpr std::array<uint8_t, 256> MakeValues() {
  std::array<uint8_t, 256> v{};
  for (int i = 0; i < 64; ++i) v[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return v;
}
constexpr std::array<uint8_t, 256> kValues = MakeValues();

}  // namespace

void Base64Encode(const uint8_t* data, size_t n, char* text) {
  size_t i = 0;
  for (; i + 3 <= n; i += 3, text += 4) {
    const uint32_t g = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    text[0] = kAlphabet[g >> 18];
    text[1] = kAlphabet[(g >> 12) & 63];
    text[2] = kAlphabet[(g >> 6) & 63];
    text[3] = kAlphabet[g & 63];
  }
  if (i == n) return;
  const bool two = n - i == 2;
  const uint32_t g = uint32_t(data[i]) << 16 | (two ? uint32_t(data[i + 1]) << 8 : 0);
  text[0] = kAlphabet[g >> 18];
  text[1] = kAlphabet[(g >> 12) & 63];
  text[2] = two ? kAlphabet[(g >> 6) & 63] : kPad;
  text[3] = kPad;
}

size_t Base64Decode(const char* text, size_t length, uint8_t* data) {
  size_t written = 0;
  uint32_t acc = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const size_t pos = i % 4;
    if (c == kPad) {
      // A pad after the third character completes two bytes; anywhere else
      // it yields the one byte that the group has begun (0 at a group start).
      data[written++] = uint8_t(acc >> 16);
      if (pos == 3) data[written++] = uint8_t(acc >> 8);
      return written;
    }
    acc |= uint32_t(kValues[c]) << (18 - 6 * pos);
    if (pos == 3) {
      data[written++] = uint8_t(acc >> 16);
      data[written++] = uint8_t(acc >> 8);
      data[written++] = uint8_t(acc);
      acc = 0;
    }
  }
  return written;
}

}  // namespace sealcore
