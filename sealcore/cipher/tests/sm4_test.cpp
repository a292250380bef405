// The buffer cipher through its exports, against the standard's example and
// OpenSSL's SM4-ECB with the words byte-swapped into the standard's order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sample_oracle.h"
#include "test_support/hex.h"
#include "sealcore.h"
#include "cipher/sm4.h"
#include "cipher/sm4_x86.h"

namespace {

using oracle::Bytes;
using test_support::FromHex;
using test_support::RandomBytes;
std::string ToHex(const Bytes& data) { return test_support::ToLowerHex(data); }

Bytes Code(const Bytes& in, const char* key, bool encipher, int* rc = nullptr) {
  Bytes out(in.size(), 0xEE);
  const int r = encipher ? QENCodeBuffer(in.data(), out.data(), in.size(), key)
                         : QENDecodeBuffer(in.data(), out.data(), in.size(), key);
  if (rc) *rc = r;
  return out;
}

// GB/T 32907-2016, appendix A, example 1: key and plaintext are both
// 0123456789abcdeffedcba9876543210. Read with little-endian words, the
// standard's cipher gives the bytes below instead of its printed 681edf34...
TEST(BufferCipher, StandardExampleInLittleEndianWordOrder) {
  const Bytes text = FromHex("0123456789abcdeffedcba9876543210");
  const std::string key(text.begin(), text.end());
  int rc = 0;
  const Bytes enc = Code(text, key.c_str(), true, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(ToHex(enc), "88f9a3b17b1d9f652c17d707b2aee460");
  EXPECT_EQ(ToHex(Code(enc, key.c_str(), false)), ToHex(text));
}

// Swapping the bytes of each word turns the format's cipher into the
// standard's, so the standard's own ciphertext must appear after the swaps.
TEST(BufferCipher, StandardCiphertextAfterWordSwap) {
  Bytes key = FromHex("0123456789abcdeffedcba9876543210");
  Bytes swapped = key;
  for (size_t i = 0; i < 16; i += 4) std::reverse(swapped.begin() + i, swapped.begin() + i + 4);
  const std::string k(swapped.begin(), swapped.end());
  Bytes enc = Code(swapped, k.c_str(), true);
  for (size_t i = 0; i < 16; i += 4) std::reverse(enc.begin() + i, enc.begin() + i + 4);
  EXPECT_EQ(ToHex(enc), "681edf34d206965e86b3e94f536e4246");
}

class BufferCipherOracle : public ::testing::TestWithParam<size_t> {};

TEST_P(BufferCipherOracle, MatchesOpenSslAndRoundTrips) {
  const size_t n = GetParam();
  const Bytes plain = RandomBytes(n, static_cast<uint32_t>(n) + 7);
  const Bytes keyBytes = RandomBytes(16, static_cast<uint32_t>(n) + 99);
  std::string key(keyBytes.begin(), keyBytes.end());
  for (char& c : key) c = c == 0 ? 'k' : c;  // a zero byte would shorten the key text

  const Bytes enc = Code(plain, key.c_str(), true);
  EXPECT_EQ(ToHex(enc), ToHex(oracle::Sm4Le(plain, key, true))) << "length " << n;
  // The tail past the last whole block stays in clear.
  const size_t whole = n / 16 * 16;
  EXPECT_TRUE(std::equal(enc.begin() + whole, enc.end(), plain.begin() + whole));
  EXPECT_EQ(ToHex(Code(enc, key.c_str(), false)), ToHex(plain));
}

INSTANTIATE_TEST_SUITE_P(AwkwardLengths, BufferCipherOracle,
                         ::testing::Values(0, 1, 15, 16, 17, 31, 32, 33, 47, 1000, 4095, 65537));

TEST(BufferCipher, InPlaceEqualsOutOfPlace) {
  const Bytes plain = RandomBytes(1001, 5);
  const char key[] = "0123456789ABCDEF";
  const Bytes expected = Code(plain, key, true);
  Bytes buf = plain;
  ASSERT_EQ(QENCodeBuffer(buf.data(), buf.data(), buf.size(), key), 1);
  EXPECT_EQ(buf, expected);
  ASSERT_EQ(QENDecodeBuffer(buf.data(), buf.data(), buf.size(), key), 1);
  EXPECT_EQ(buf, plain);
}

TEST(BufferCipher, EqualBlocksEncipherEqually) {
  Bytes plain(32, 0x5A);
  const Bytes enc = Code(plain, "abcdefghijklmnop", true);
  EXPECT_TRUE(std::equal(enc.begin(), enc.begin() + 16, enc.begin() + 16));
  EXPECT_NE(Bytes(enc.begin(), enc.begin() + 16), Bytes(plain.begin(), plain.begin() + 16));
}

TEST(BufferCipher, RefusedKeysWriteNothing) {
  const Bytes plain = RandomBytes(40, 1);
  for (const char* key : {"", "0123456789abcde", "0123456789abcdef0", "short"}) {
    for (bool encipher : {true, false}) {
      int rc = -1;
      const Bytes out = Code(plain, key, encipher, &rc);
      EXPECT_EQ(rc, 0) << "key \"" << key << "\"";
      EXPECT_EQ(out, Bytes(plain.size(), 0xEE)) << "key \"" << key << "\"";
    }
  }
  Bytes out(16, 0xEE);
  EXPECT_EQ(QENCodeBuffer(plain.data(), out.data(), 16, nullptr), 0);
  EXPECT_EQ(out, Bytes(16, 0xEE));
}

TEST(BufferCipher, ShortAndEmptyBuffersAreCopied) {
  const Bytes plain = RandomBytes(15, 3);
  int rc = 0;
  EXPECT_EQ(Code(plain, "abcdefghijklmnop", true, &rc), plain);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(QENCodeBuffer(nullptr, nullptr, 0, "abcdefghijklmnop"), 1);
}

// A key is its 16 bytes, whatever they are: bytes above 0x7F included.
TEST(BufferCipher, HighBitKeyBytes) {
  const std::string key = "\xff\xfe\x80\x81zzzzzzzzzzzz";
  const Bytes plain = RandomBytes(64, 8);
  EXPECT_EQ(ToHex(Code(plain, key.c_str(), true)), ToHex(oracle::Sm4Le(plain, key, true)));
}

}  // namespace

namespace {

// Each vector engine on its own, in both directions, where the CPU has it.
class Sm4VectorEngineTest : public ::testing::TestWithParam<sealcore::Sm4VectorEngine> {};

TEST_P(Sm4VectorEngineTest, AgreesWithOpenSsl) {
  const auto engine = GetParam();
  if (!sealcore::Sm4VectorEngineAvailable(engine)) GTEST_SKIP() << "not on this CPU";
  const std::string key = "vector path key!";
  sealcore::Sm4Key schedule;
  sealcore::Sm4ExpandKey(reinterpret_cast<const uint8_t*>(key.data()), &schedule);
  const Bytes plain = RandomBytes(16 * 67, 11);
  Bytes buf = plain;
  const size_t done = sealcore::Sm4VectorBlocks(engine, schedule.rk, 1, buf.data(), 67);
  ASSERT_EQ(done, 64u) << "whole groups of eight blocks only";
  const Bytes expected = oracle::Sm4Le(Bytes(plain.begin(), plain.begin() + 16 * 64), key, true);
  EXPECT_EQ(ToHex(Bytes(buf.begin(), buf.begin() + 16 * 64)), ToHex(expected));
  EXPECT_TRUE(std::equal(buf.begin() + 16 * 64, buf.end(), plain.begin() + 16 * 64));
  sealcore::Sm4VectorBlocks(engine, schedule.rk + 31, -1, buf.data(), 64);
  EXPECT_EQ(buf, plain);
}

INSTANTIATE_TEST_SUITE_P(Engines, Sm4VectorEngineTest,
                         ::testing::Values(sealcore::Sm4VectorEngine::kAesni,
                                           sealcore::Sm4VectorEngine::kGfni));

// The wide engines take every block, their last partial pass included: each
// count from 0 to 255 blocks, both directions, against OpenSSL.
class Sm4WideEngineTest : public ::testing::TestWithParam<sealcore::Sm4VectorEngine> {};

TEST_P(Sm4WideEngineTest, EveryBlockCountAgreesWithOpenSsl) {
  const auto engine = GetParam();
  if (!sealcore::Sm4VectorEngineAvailable(engine)) GTEST_SKIP() << "not on this CPU";
  const std::string key = "wide engine key.";
  sealcore::Sm4Key schedule;
  sealcore::Sm4ExpandKey(reinterpret_cast<const uint8_t*>(key.data()), &schedule);
  const Bytes all = RandomBytes(16 * 256, 12);
  const Bytes expectedAll = oracle::Sm4Le(all, key, true);
  for (size_t blocks = 0; blocks < 256; ++blocks) {
    // One block more than the count, to show that nothing past it changes.
    Bytes buf(all.begin(), all.begin() + 16 * (blocks + 1));
    ASSERT_EQ(sealcore::Sm4VectorBlocks(engine, schedule.rk, 1, buf.data(), blocks), blocks);
    ASSERT_EQ(ToHex(Bytes(buf.begin(), buf.begin() + 16 * blocks)),
              ToHex(Bytes(expectedAll.begin(), expectedAll.begin() + 16 * blocks)))
        << blocks << " blocks";
    ASSERT_TRUE(std::equal(buf.end() - 16, buf.end(), all.begin() + 16 * blocks)) << blocks;
    sealcore::Sm4VectorBlocks(engine, schedule.rk + 31, -1, buf.data(), blocks);
    ASSERT_TRUE(std::equal(buf.begin(), buf.end(), all.begin())) << blocks << " blocks back";
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Sm4WideEngineTest,
                         ::testing::Values(sealcore::Sm4VectorEngine::kVaesAvx2,
                                           sealcore::Sm4VectorEngine::kGfniAvx512));

}  // namespace
