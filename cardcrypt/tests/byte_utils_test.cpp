// The byte utilities through libcardcrypt's exports, as a host calls them:
// every example of the hex and XOR conventions in one table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "cardcrypt.h"

namespace {

// Output buffers are prefilled with '#' so that what is left untouched is
// visible in the expected text.
std::string Run(const std::function<void(char*)>& call, size_t shown) {
  char buf[64];
  std::memset(buf, '#', sizeof buf);
  call(buf);
  std::string s(buf, shown);
  for (char& c : s) {
    if (c == '\0') c = '.';
  }
  return s;
}

std::string Bytes(const unsigned char* p, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", p[i]);
    s += two;
  }
  return s;
}

struct UtilityCase {
  const char* name;
  std::function<std::string()> run;
  const char* expected;  // '.' = NUL, '#' = left as it was
};

const UtilityCase kUtilityCases[] = {
    {"AscToBcd ABC",
     [] {
       unsigned char out[3] = {0xEE, 0xEE, 0xEE};
       AscToBcd(out, "ABC", 3);
       return Bytes(out, 3);
     },
     "0ABCEE"},
    {"AscToBcd abc",
     [] {
       unsigned char out[3] = {0xEE, 0xEE, 0xEE};
       AscToBcd(out, "abc", 3);
       return Bytes(out, 3);
     },
     "0ABCEE"},
    {"AscToBcd 1 space 2",
     [] {
       unsigned char out[3] = {0xEE, 0xEE, 0xEE};
       AscToBcd(out, "1 2", 3);
       return Bytes(out, 3);
     },
     "0102EE"},
    {"AscToBcd NUL inside: nibble 0, and the characters behind it still count",
     [] {
       unsigned char out[3] = {0xEE, 0xEE, 0xEE};
       const char text[] = {'1', '\0', '2', 'F'};
       AscToBcd(out, text, 4);
       return Bytes(out, 3);
     },
     "102FEE"},
    {"AscToBcd length 0",
     [] {
       unsigned char out[2] = {0xEE, 0xEE};
       AscToBcd(out, "12", 0);
       return Bytes(out, 2);
     },
     "00EE"},
    {"BcdToAsc count 4",
     [] {
       const unsigned char in[] = {0x0A, 0xBC};
       return Run([&](char* out) { BcdToAsc(in, out, 4); }, 5);
     },
     "0ABC#"},
    {"BcdToAsc count 3",
     [] {
       const unsigned char in[] = {0x0A, 0xBC};
       return Run([&](char* out) { BcdToAsc(in, out, 3); }, 5);
     },
     "0AB##"},
    {"data_xor_char 5 bytes",
     [] { return Run([](char* out) { data_xor_char(out, "0102030405", 5); }, 3); }, "01#"},
    {"data_xor_char length 0",
     [] { return Run([](char* out) { data_xor_char(out, "0102030405", 0); }, 3); }, "00#"},
    {"data_xor_char length mod 256",
     [] {
       // 257 reads as 1: only the first byte counts.
       return Run([](char* out) { data_xor_char(out, "A50F", 257); }, 2);
     },
     "A5"},
    {"data_xor_unchar length 0",
     [] {
       unsigned char out[2] = {0xEE, 0xEE};
       const unsigned char in[] = {0x12};
       data_xor_unchar(out, in, 0);
       return Bytes(out, 2);
     },
     "00EE"},
    {"data_xor_unchar three bytes",
     [] {
       unsigned char out[2] = {0xEE, 0xEE};
       const unsigned char in[] = {0x12, 0x34, 0x0F};
       data_xor_unchar(out, in, 3);
       return Bytes(out, 2);
     },
     "29EE"},
    {"str_xor length 8",
     [] {
       return Run(
           [](char* out) {
             std::strcpy(out, "FFFF0000");
             str_xor(out, "0F0F0F0F", 8);
           },
           10);
     },
     "F0F00F0F.#"},
    {"str_xor lower case in, upper out",
     [] {
       return Run(
           [](char* out) {
             std::strcpy(out, "abcd");
             str_xor(out, "0000", 4);
           },
           6);
     },
     "ABCD.#"},
    {"str_xor length 2 zeroes four bytes",
     [] {
       return Run(
           [](char* out) {
             std::strcpy(out, "123456");
             str_xor(out, "FF", 2);
           },
           7);
     },
     "ED..56."},
    {"reverseData AB",
     [] {
       return Run(
           [](char* out) {
             std::strcpy(out, "AB");
             reverseData(out);
           },
           5);
     },
     "AB..#"},
    {"reverseData 010203",
     [] {
       return Run(
           [](char* out) {
             std::strcpy(out, "010203");
             reverseData(out);
           },
           8);
     },
     "030201.#"},
    {"reverseData 0A0B0C",
     [] {
       return Run(
           [](char* out) {
             std::strcpy(out, "0A0B0C");
             reverseData(out);
           },
           7);
     },
     "0C0B0A."},
    {"reverseData a1b2",
     [] {
       return Run(
           [](char* out) {
             std::strcpy(out, "a1b2");
             reverseData(out);
           },
           6);
     },
     "B2A1.#"},
    {"reverseData empty",
     [] {
       return Run(
           [](char* out) {
             out[0] = '\0';
             reverseData(out);
           },
           5);
     },
     "....#"},
};

TEST(ByteUtilities, Examples) {
  for (const UtilityCase& c : kUtilityCases) {
    EXPECT_EQ(c.run(), c.expected) << c.name;
  }
}

TEST(ByteUtilities, ReverseDataTwiceIsIdentityAtTheLimit) {
  std::string text;
  for (int i = 0; i < 2046; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", (i * 7) & 0xFF);
    text += two;
  }
  std::string buf = text;
  reverseData(buf.data());
  EXPECT_NE(buf, text);
  EXPECT_EQ(buf.substr(0, 4), text.substr(text.size() - 2) + text.substr(text.size() - 4, 2));
  reverseData(buf.data());
  EXPECT_EQ(buf, text);
}

}  // namespace
