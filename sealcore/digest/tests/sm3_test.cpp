// SM3 against the standard's examples and OpenSSL's SM3.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <climits>
#include <string>
#include <vector>

#include "sample_oracle.h"
#include "sealcore.h"
#include "sealcore/digest/sm3.h"

namespace {

using oracle::Bytes;
using oracle::ToHex;

Bytes Digest(const Bytes& data) {
  Bytes d(32, 0);
  EXPECT_EQ(QENHash(data.data(), int(data.size()), d.data()), 0);
  return d;
}

Bytes OpenSslSm3(const Bytes& data) {
  Bytes d(32);
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), d.data(), &n, EVP_sm3(), nullptr), 1);
  return d;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// GB/T 32905-2016, appendix A.
TEST(Sm3, StandardExamples) {
  EXPECT_EQ(ToHex(Digest(Text("abc"))),
            "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "abcd";
  EXPECT_EQ(ToHex(Digest(Text(sixteen))),
            "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732");
}

TEST(Sm3, AgreesWithOpenSslAroundThePaddingBoundary) {
  for (size_t n : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
    const Bytes data = oracle::RandomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(ToHex(Digest(data)), ToHex(OpenSslSm3(data))) << "length " << n;
  }
}

// Every length up to 1000 bytes, and lengths around multiples of sixteen
// blocks, which the compression expands sixteen at a time where it can.
TEST(Sm3, AgreesWithOpenSslAtEveryLengthTo1000) {
  const Bytes all = oracle::RandomBytes(64 * 65 + 64, 77);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1000; ++n) lengths.push_back(n);
  for (size_t blocks : {15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u}) {
    for (size_t extra : {0u, 1u, 55u, 56u, 63u}) lengths.push_back(64 * blocks + extra);
  }
  for (size_t n : lengths) {
    const Bytes data(all.begin(), all.begin() + n);
    ASSERT_EQ(ToHex(Digest(data)), ToHex(OpenSslSm3(data))) << "length " << n;
  }
}

TEST(Sm3, AgreesWithOpenSslOnLargeInputs) {
  for (size_t n : {4096u, 4099u, 65536u + 17u, 1u << 20, (3u << 20) + 5u, (5u << 20) - 1}) {
    const Bytes data = oracle::RandomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(ToHex(Digest(data)), ToHex(OpenSslSm3(data))) << "length " << n;
  }
}

// Splitting the input anywhere must not change the digest.
TEST(Sm3, IncrementalEqualsOneShot) {
  const Bytes data = oracle::RandomBytes(200, 9);
  const Bytes expected = OpenSslSm3(data);
  for (size_t split = 0; split <= data.size(); ++split) {
    sealcore::Sm3Context ctx;
    sealcore::Sm3Init(&ctx);
    sealcore::Sm3Update(&ctx, data.data(), uint32_t(split));
    sealcore::Sm3Update(&ctx, data.data() + split, uint32_t(data.size() - split));
    Bytes d(32);
    sealcore::Sm3Final(&ctx, d.data());
    ASSERT_EQ(d, expected) << "split at " << split;
    EXPECT_EQ(ctx.state[0] | ctx.bitCountLow | ctx.t[0], 0u) << "context not wiped";
  }
}

TEST(Sm3, EmptyInputDoesNotReadData) {
  Bytes d(32);
  EXPECT_EQ(QENHash(nullptr, 0, d.data()), 0);
  EXPECT_EQ(ToHex(d), "1ab21d8355cfa17f8e61194831e81a8f22bec8c728fefb747ed035eb5082aa2b");
}

TEST(Sm3, BadArgumentsWriteNothing) {
  const Bytes data = Text("abc");
  Bytes d(32, 0xEE);
  int cap = 32;
  EXPECT_EQ(QENHash(data.data(), -1, d.data()), 1);
  EXPECT_EQ(QENHash(nullptr, 3, d.data()), 1);
  EXPECT_EQ(QENHash(data.data(), 3, nullptr), 1);
  EXPECT_EQ(QENHash2(data.data(), INT_MIN, d.data(), &cap), 1);
  EXPECT_EQ(QENHash2(nullptr, 3, d.data(), &cap), 1);
  EXPECT_EQ(cap, 32);
  EXPECT_EQ(d, Bytes(32, 0xEE));
}

struct CapacityCase {
  int capacity;
  int result;
  int after;
};

TEST(Sm3, Hash2CapacityRules) {
  const CapacityCase cases[] = {{31, 1, 31}, {32, 0, 32}, {33, 0, 32},          {1000, 0, 32},
                                {0, 1, 0},   {-1, 1, -1}, {INT_MIN, 1, INT_MIN}};
  const Bytes data = Text("abc");
  for (const auto& c : cases) {
    Bytes d(40, 0xEE);
    int cap = c.capacity;
    EXPECT_EQ(QENHash2(data.data(), 3, d.data(), &cap), c.result) << c.capacity;
    EXPECT_EQ(cap, c.after) << c.capacity;
    if (c.result == 0) {
      EXPECT_EQ(ToHex(Bytes(d.begin(), d.begin() + 32)), ToHex(Digest(data)));
      EXPECT_EQ(d[32], 0xEE);
    } else {
      EXPECT_EQ(d, Bytes(40, 0xEE));
    }
  }
  int cap = 32;
  EXPECT_EQ(QENHash2(data.data(), 3, nullptr, &cap), 1);
  EXPECT_EQ(QENHash2(data.data(), 3, Bytes(32).data(), nullptr), 1);
}

}  // namespace
