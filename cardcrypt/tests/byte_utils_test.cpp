// The byte utilities through libcardcrypt's exports, as a host calls them:
// the examples of the hex and XOR conventions, one table per function.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "cardcrypt.h"
#include "test_support/hex.h"

namespace {

using test_support::Bytes;
using test_support::ToHex;

// Output buffers are prefilled so that what a call leaves untouched is
// visible in the expected value: 0xEE in byte buffers, '#' in text buffers,
// where a NUL shows as '.'.
constexpr unsigned char kUntouchedByte = 0xEE;
constexpr char kUntouchedChar = '#';
constexpr size_t kBufferSize = 64;

// The first |shown| bytes of a prefilled byte buffer after |call|, as hex.
std::string BytesAfter(const std::function<void(unsigned char*)>& call, size_t shown) {
  unsigned char buf[kBufferSize];
  std::memset(buf, kUntouchedByte, sizeof buf);
  call(buf);
  return ToHex(buf, shown);
}

// The first |shown| characters of a prefilled text buffer after |call|.
std::string TextAfter(const std::function<void(char*)>& call, size_t shown) {
  char buf[kBufferSize];
  std::memset(buf, kUntouchedChar, sizeof buf);
  call(buf);
  std::string s(buf, shown);
  for (char& c : s) {
    if (c == '\0') c = '.';
  }
  return s;
}

TEST(ByteUtilities, AscToBcd) {
  const struct {
    const char* name;
    std::string text;  // may hold NULs
    int length;
    size_t shown;
    const char* expected;
  } cases[] = {
      {"ABC", "ABC", 3, 3, "0ABCEE"},
      {"abc", "abc", 3, 3, "0ABCEE"},
      {"1 space 2", "1 2", 3, 3, "0102EE"},
      {"NUL inside: nibble 0, and the characters behind it still count",
       std::string("1\0"
                   "2F",
                   4),
       4, 3, "102FEE"},
      {"length 0", "12", 0, 2, "00EE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        BytesAfter([&](unsigned char* out) { AscToBcd(out, c.text.data(), c.length); }, c.shown),
        c.expected)
        << c.name;
  }
}

TEST(ByteUtilities, BcdToAsc) {
  const unsigned char in[] = {0x0A, 0xBC};
  const struct {
    const char* name;
    int count;
    const char* expected;  // 5 characters
  } cases[] = {
      {"count 4", 4, "0ABC#"},
      {"count 3", 3, "0AB##"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextAfter([&](char* out) { BcdToAsc(in, out, c.count); }, 5), c.expected) << c.name;
  }
}

TEST(ByteUtilities, DataXorChar) {
  const struct {
    const char* name;
    const char* text;
    int length;
    size_t shown;
    const char* expected;
  } cases[] = {
      {"5 bytes", "0102030405", 5, 3, "01#"},
      {"length 0", "0102030405", 0, 3, "00#"},
      // 257 reads as 1: only the first byte counts.
      {"length mod 256", "A50F", 257, 2, "A5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextAfter([&](char* out) { data_xor_char(out, c.text, c.length); }, c.shown),
              c.expected)
        << c.name;
  }
}

TEST(ByteUtilities, DataXorUnchar) {
  const struct {
    const char* name;
    Bytes data;
    int length;
    const char* expected;  // 2 bytes
  } cases[] = {
      {"length 0", {0x12}, 0, "00EE"},
      {"three bytes", {0x12, 0x34, 0x0F}, 3, "29EE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        BytesAfter([&](unsigned char* out) { data_xor_unchar(out, c.data.data(), c.length); }, 2),
        c.expected)
        << c.name;
  }
}

TEST(ByteUtilities, StrXor) {
  const struct {
    const char* name;
    const char* before;  // the buffer's text before the call
    const char* text;
    int length;
    size_t shown;
    const char* expected;
  } cases[] = {
      {"length 8", "FFFF0000", "0F0F0F0F", 8, 10, "F0F00F0F.#"},
      {"lower case in, upper out", "abcd", "0000", 4, 6, "ABCD.#"},
      {"length 2 zeroes four bytes", "123456", "FF", 2, 7, "ED..56."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextAfter(
                  [&](char* out) {
                    std::strcpy(out, c.before);
                    str_xor(out, c.text, c.length);
                  },
                  c.shown),
              c.expected)
        << c.name;
  }
}

TEST(ByteUtilities, ReverseData) {
  const struct {
    const char* text;
    size_t shown;
    const char* expected;
  } cases[] = {
      {"AB", 5, "AB..#"},    {"010203", 8, "030201.#"}, {"0A0B0C", 7, "0C0B0A."},
      {"a1b2", 6, "B2A1.#"}, {"", 5, "....#"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextAfter(
                  [&](char* out) {
                    std::strcpy(out, c.text);
                    reverseData(out);
                  },
                  c.shown),
              c.expected)
        << "\"" << c.text << "\"";
  }
}

TEST(ByteUtilities, ReverseDataTwiceIsIdentityAtTheLimit) {
  Bytes bytes(2046);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7) & 0xFF);
  const std::string text = ToHex(bytes);
  std::string buf = text;
  reverseData(buf.data());
  EXPECT_NE(buf, text);
  EXPECT_EQ(buf.substr(0, 4), text.substr(text.size() - 2) + text.substr(text.size() - 4, 2));
  reverseData(buf.data());
  EXPECT_EQ(buf, text);
}

}  // namespace
