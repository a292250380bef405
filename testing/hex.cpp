/*
 * Turns bytes into upper- or lower-case hex through one shared loop, parses hex back and throws on
 * any odd length or stray character, and fills byte vectors from a Mersenne Twister.
 */
#include "test_support/hex.h"

#include <stdexcept>

namespace test_support {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

std::string HexWith(const char* digits, const uint8_t* data, size_t size) {
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    // High nibble first, so 0x3C becomes '3' then 'C'.
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 15]);
  }
  return text;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw std::invalid_argument(std::string("not a hex digit in a test's hex text: ") + c);
}

}  // namespace

std::string ToHex(const uint8_t* data, size_t size) { return HexWith(kUpperDigits, data, size); }

std::string ToHex(const Bytes& data) { return ToHex(data.data(), data.size()); }

std::string ToLowerHex(const Bytes& data) {
  return HexWith(kLowerDigits, data.data(), data.size());
}

Bytes FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd length of a test's hex text: " + hex);
  Bytes bytes(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each digit pair makes one byte: "7f" gives 7 << 4 | 15 = 0x7F.
    bytes[i] = static_cast<uint8_t>(DigitValue(hex[2 * i]) << 4 | DigitValue(hex[2 * i + 1]));
  }
  return bytes;
}

Bytes RandomBytes(std::mt19937& rng, size_t size) {
  Bytes bytes(size);
  // Keeps only the low 8 bits of each 32-bit output.
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  // A fresh generator on each call, so the same seed gives the same bytes.
  std::mt19937 rng(seed);
  return RandomBytes(rng, size);
}

}  // namespace test_support
