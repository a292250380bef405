// HexToBytes and BytesToHex, the conversions under every export, and the
// bounded form that the exports use on their fixed buffers.
#include "hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/hex.h"

namespace cardcrypt {
namespace {

using test_support::ToHex;

struct HexCase {
  const char* name;
  std::string text;  // may hold NULs
  const char* bytes;
};

// The character rule: either case, right alignment, space as 0, and the
// 0x10 rule for everything else.
const HexCase kHexCases[] = {
    {"upper", "0123456789ABCDEF", "0123456789ABCDEF"},
    {"lower", "abcdef", "ABCDEF"},
    {"odd_length_right_aligned", "ABC", "0ABC"},
    {"single_character", "7", "07"},
    {"space_is_zero", "1 2", "0102"},
    {"G_and_g_are_zero", "GgGg", "0000"},
    {"nul_inside_is_zero",
     std::string("1\0"
                 "2F",
                 4),
     "102F"},
    {"bit_0x10_clear_adds_9", "HI", "12"},  // 'H' 0x48 + 9 = 0x51, 'I' -> 0x52
    {"bit_0x10_set_kept", "XY", "89"},      // 'X' 0x58, 'Y' 0x59
    {"high_bit_wraps", "\xC1\xC1", "AA"},   // 0xC1 + 9 = 0xCA
};

TEST(HexToBytes, CharacterRule) {
  for (const HexCase& c : kHexCases) {
    SCOPED_TRACE(c.name);
    const int length = static_cast<int>(c.text.size());
    std::vector<unsigned char> out((length + 1) / 2 + 1, 0xEE);
    HexToBytes(out.data(), c.text.data(), length);
    EXPECT_EQ(ToHex(out.data(), (length + 1) / 2), c.bytes);
    EXPECT_EQ(out.back(), 0xEE) << "wrote past (length + 1) / 2 bytes";
  }
}

TEST(HexToBytes, NonPositiveLengthWritesOneZeroByte) {
  for (int length : {0, -1, -100}) {
    unsigned char out[2] = {0xEE, 0xEE};
    HexToBytes(out, "FF", length);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0xEE);
  }
}

TEST(BytesToHex, WritesExactlyCountCharacters) {
  const unsigned char bytes[] = {0x0A, 0xBC, 0xF1};
  const struct {
    int count;
    const char* text;
  } cases[] = {{0, ""}, {1, "0"}, {3, "0AB"}, {4, "0ABC"}, {6, "0ABCF1"}};
  for (const auto& c : cases) {
    char out[8];
    std::fill(std::begin(out), std::end(out), '#');
    BytesToHex(out, bytes, c.count);
    EXPECT_EQ(std::string(out, c.count), c.text);
    EXPECT_EQ(out[c.count], '#') << "count " << c.count;
  }
}

TEST(BytesToHex, RoundTripsEveryByte) {
  unsigned char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
  char text[512];
  BytesToHex(text, bytes, 512);
  unsigned char back[256];
  HexToBytes(back, text, 512);
  EXPECT_EQ(ToHex(back, 256), ToHex(bytes, 256));
}

// Within its capacity and up to the terminator, the bounded form gives the
// very bytes of HexToBytes; beyond them it neither writes nor reads.
TEST(HexToBytesBounded, AgreesWithHexToBytesWithinBounds) {
  const std::string texts[] = {"", "A", "0123456789abcdef", "123456789ABCDEF0F",
                               "FEDCBA98765432100123456789ABCDEF"};
  for (const std::string& text : texts) {
    for (size_t capacity : {1u, 4u, 8u, 16u, 40u}) {
      const int length = static_cast<int>(text.size());
      std::vector<unsigned char> expected((length + 1) / 2 + 1, 0);
      HexToBytes(expected.data(), text.c_str(), length);
      std::vector<unsigned char> got(capacity + 1, 0);
      got[capacity] = 0xEE;
      HexToBytesBounded(got.data(), capacity, text.c_str(), length);
      const size_t common = std::min(capacity, static_cast<size_t>((length + 1) / 2));
      EXPECT_EQ(ToHex(got.data(), common), ToHex(expected.data(), common))
          << text << " capacity " << capacity;
      EXPECT_EQ(got[capacity], 0xEE) << "wrote past capacity " << capacity;
    }
  }
}

TEST(HexToBytesBounded, StopsReadingAtTheTerminator) {
  // Heap blocks of exact size let AddressSanitizer catch any read behind the
  // terminator; the characters there count as nibble 0.
  std::vector<char> text{'A', 'B', '\0'};
  unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  HexToBytesBounded(out, sizeof out, text.data(), 8);
  EXPECT_EQ(ToHex(out, 4), "AB000000");
}

}  // namespace
}  // namespace cardcrypt
