// The sample base64 through its exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_oracle.h"
#include "sealcore.h"
#include "test_support/hex.h"

namespace {

using oracle::Bytes;

// A byte string and the exact text it encodes to. The text is compared without a terminator.
struct EncodeCase {
  Bytes data;
  const char* text;
};

TEST(SampleBase64, EncodesKnownTexts) {
  // The cases cover full groups, one- and two-byte tails with pads, the letters for 62 and 63, and
  // empty data. Worked example: 0xFB 0xFF packs to 0xFBFF00, whose sextets 62, 63 and 60 give
  // "*-8" and one pad.
  const EncodeCase cases[] = {
      {{'a', 'b', 'c'}, "YWJj"}, {{'a', 'b'}, "YWI["},         {{'a'}, "YQ[["},
      {{0xFB, 0xFF}, "*-8["},    {{0xFB, 0xFF, 0xFF}, "*---"}, {{}, ""},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.data.size());
    std::string text(16, '#');
    EXPECT_EQ(QENEncodeBinToBase64(c.data.data(), n, nullptr, 0), int(strlen(c.text)));
    EXPECT_EQ(QENEncodeBinToBase64(c.data.data(), n, &text[0], 16), int(strlen(c.text)));
    EXPECT_EQ(text.substr(0, strlen(c.text)), c.text);
    EXPECT_EQ(text[strlen(c.text)], '#') << "no terminator is written";
  }
}

struct DecodeCase {
  const char* text;
  Bytes data;
};

TEST(SampleBase64, DecodesKnownTexts) {
  // Trace of "Y\nJj": Y is 24, the newline is 0, J is 9 and j is 35. They pack to 0x600263, which
  // gives the bytes 0x60 0x02 0x63.
  const DecodeCase cases[] = {
      {"YWJj", {'a', 'b', 'c'}},
      {"YWI[", {'a', 'b'}},
      {"YQ[[", {'a'}},
      {"YWJj[", {'a', 'b', 'c', 0}},  // a pad at a group start still yields a byte
      {"YWJ", {}},                    // an incomplete group without pad is dropped
      {"*-8[", {0xFB, 0xFF}},
      {"YWJjYQ[[ignored", {'a', 'b', 'c', 'a'}},
      {"Y\nJj", {0x60, 0x02, 0x63}},  // a line break is a value-0 character in place
      {"YWJjYWJ", {'a', 'b', 'c'}},
      {"[", {0x00}},
      {"Y[", {0x60}},
      {"Y\x80Jj", {0x60, 0x02, 0x63}},  // bytes outside the alphabet count as 0
  };
  for (const auto& c : cases) {
    // The 0xEE fill shows any byte the decoder did not write. Only the first got bytes are
    // compared.
    Bytes out(32, 0xEE);
    const int n = static_cast<int>(strlen(c.text));
    const int got = QENDecodeBase64ToBin(c.text, n, out.data(), 32);
    ASSERT_EQ(got, int(c.data.size())) << c.text;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + got), c.data) << c.text;
  }
}

TEST(SampleBase64, CapacityRules) {
  const Bytes data = test_support::RandomBytes(10, 1);  // E(10) = 16
  std::string text(16, '#');
  // One character short: nothing is written and 0 comes back.
  EXPECT_EQ(QENEncodeBinToBase64(data.data(), 10, &text[0], 15), 0);
  EXPECT_EQ(text, std::string(16, '#'));
  EXPECT_EQ(QENEncodeBinToBase64(data.data(), 10, &text[0], 16), 16);

  Bytes out(8, 0xEE);
  // The size query gives the bound 8 - 8 / 4 = 6. Room is checked against that bound, so 5 bytes
  // are refused and the buffer is left untouched.
  EXPECT_EQ(QENDecodeBase64ToBin("YWJjYWJj", 8, nullptr, 0), 6);
  EXPECT_EQ(QENDecodeBase64ToBin("YWJjYWJj", 8, out.data(), 5), 0);
  EXPECT_EQ(out, Bytes(8, 0xEE));
  EXPECT_EQ(QENDecodeBase64ToBin("YWJjYWJj", 8, out.data(), 6), 6);
  EXPECT_EQ(QENDecodeBase64ToBin("", 0, out.data(), 0), 0);
}

// Size queries read neither text nor data; a length shorter than the text
// decodes only that many characters.
TEST(SampleBase64, SizeQueriesAndPartialTexts) {
  EXPECT_EQ(QENEncodeBinToBase64(nullptr, 3, nullptr, 0), 4);
  EXPECT_EQ(QENDecodeBase64ToBin(nullptr, 8, nullptr, 0), 6);
  unsigned char out[8] = {};
  // Only 4 of the 8 characters are read, so a 3-byte buffer meets the bound 4 - 1 = 3.
  EXPECT_EQ(QENDecodeBase64ToBin("YWJjYWJj", 4, out, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
  const char withNul[] = "YW\0j";
  // The length, not a terminator, ends the text. The NUL counts as value 0, so Y, W, NUL and j
  // pack to 0x616023 and give 0x61 0x60 0x23.
  EXPECT_EQ(QENDecodeBase64ToBin(withNul, 4, out, 3), 3);
  EXPECT_EQ(out[0], 0x61);
  EXPECT_EQ(out[1], 0x60);
}

TEST(SampleBase64, NegativeLengthsAreRefused) {
  char text[8] = {};
  unsigned char data[8] = {};
  EXPECT_EQ(QENEncodeBinToBase64(data, -1, text, 8), 0);
  EXPECT_EQ(QENEncodeBinToBase64(data, -1, nullptr, 0), 0);
  EXPECT_EQ(QENDecodeBase64ToBin("YWJj", -4, data, 8), 0);
  EXPECT_EQ(QENDecodeBase64ToBin("YWJj", -4, nullptr, 0), 0);
}

// Standard base64 (OpenSSL) with three substitutions is the sample base64.
TEST(SampleBase64, AgreesWithOpenSslAndRoundTrips) {
  // The sizes hit each remainder modulo 3 and range from one byte to several kilobytes.
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 47u, 48u, 1000u, 12288u}) {
    const Bytes data = test_support::RandomBytes(n, static_cast<uint32_t>(n));
    const int e = QENEncodeBinToBase64(data.data(), int(n), nullptr, 0);
    std::string text(static_cast<size_t>(e), '\0');
    ASSERT_EQ(QENEncodeBinToBase64(data.data(), int(n), &text[0], e), e);
    EXPECT_EQ(text, oracle::SampleBase64(data)) << n;
    // The decode buffer is sized from the bound, which for padded text exceeds the data. For
    // example, 1 byte gives 4 characters and a bound of 3, so only got bytes are compared.
    Bytes back(static_cast<size_t>(QENDecodeBase64ToBin(text.data(), e, nullptr, 0)));
    const int got = QENDecodeBase64ToBin(text.data(), e, back.data(), int(back.size()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + got), data) << n;
  }
}

}  // namespace
