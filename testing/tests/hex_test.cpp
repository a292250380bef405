// The shared helpers that other tests take their expected values through:
// a slip here would hide one there.
#include "test_support/hex.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

using test_support::Bytes;
using test_support::FromHex;
using test_support::RandomBytes;
using test_support::ToHex;
using test_support::ToLowerHex;

TEST(Hex, TextOfBytes) {
  const struct {
    Bytes bytes;
    const char* upper;
    const char* lower;
  } cases[] = {
      {{}, "", ""},
      {{0x00}, "00", "00"},
      {{0x01, 0x7F, 0x80, 0xAB, 0xFF}, "017F80ABFF", "017f80abff"},
      {{0x0A, 0xB0}, "0AB0", "0ab0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(c.bytes), c.upper);
    EXPECT_EQ(ToHex(c.bytes.data(), c.bytes.size()), c.upper);
    EXPECT_EQ(ToLowerHex(c.bytes), c.lower);
  }
}

TEST(Hex, BytesOfText) {
  const struct {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"", {}},
      {"00", {0x00}},
      {"017F80abFF", {0x01, 0x7F, 0x80, 0xAB, 0xFF}},
      {"aBcD", {0xAB, 0xCD}},
  };
  for (const auto& c : cases) EXPECT_EQ(FromHex(c.text), c.bytes) << c.text;
}

// A test's hex text is taken as it is written or not at all.
TEST(Hex, RefusesTextThatIsNotWholeBytes) {
  for (const char* text : {"0", "ABC", "0G", "g0", " 1", "1 ", "0x12", "+1", "-1", "12\n"}) {
    EXPECT_THROW(FromHex(text), std::invalid_argument) << text;
  }
}

// The data a seed names is the generator's own sequence, low byte of each
// output: the first output of mt19937 seeded with 5489 is 3499211612
// (0xD091BB5C) in the C++ standard's and the reference generator's terms.
TEST(RandomBytes, LowBytesOfTheGeneratorSequence) {
  EXPECT_EQ(RandomBytes(1, 5489), Bytes{0x5C});
  std::mt19937 rng(77);
  Bytes continued = RandomBytes(rng, 10);
  const Bytes rest = RandomBytes(rng, 22);
  continued.insert(continued.end(), rest.begin(), rest.end());
  EXPECT_EQ(continued, RandomBytes(32, 77));
  EXPECT_NE(RandomBytes(32, 77), RandomBytes(32, 78));
  EXPECT_TRUE(RandomBytes(0, 1).empty());
}

}  // namespace
