// SM3 against the standard's examples and OpenSSL's SM3.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "sample_oracle.h"
#include "test_support/hex.h"
#include "sealcore.h"
#include "digest/sm3.h"

namespace {

using oracle::Bytes;
using test_support::RandomBytes;
std::string ToHex(const Bytes& data) { return test_support::ToLowerHex(data); }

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
    const Bytes data = RandomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(ToHex(Digest(data)), ToHex(OpenSslSm3(data))) << "length " << n;
  }
}

using sealcore::Sm3Engine;

struct EngineCase {
  Sm3Engine engine;
  const char* name;
};
constexpr EngineCase kEngines[] = {{Sm3Engine::kPortable, "portable"},
                                   {Sm3Engine::kRorx, "rorx"},
                                   {Sm3Engine::kRorxAvx512, "rorx+avx512"}};

Bytes DigestWith(Sm3Engine engine, const uint8_t* data, size_t n) {
  sealcore::Sm3Context ctx;
  sealcore::Sm3Init(&ctx);
  ctx.engine = engine;
  sealcore::Sm3Update(&ctx, data, uint32_t(n));
  Bytes d(32);
  sealcore::Sm3Final(&ctx, d.data());
  return d;
}

TEST(Sm3, BestEngineIsAvailableAndUsed) {
  EXPECT_TRUE(sealcore::Sm3EngineAvailable(Sm3Engine::kPortable));
  EXPECT_TRUE(sealcore::Sm3EngineAvailable(sealcore::Sm3BestEngine()));
  sealcore::Sm3Context ctx;
  sealcore::Sm3Init(&ctx);
  EXPECT_EQ(ctx.engine, sealcore::Sm3BestEngine());
}

// Every engine the processor has, at every length up to 1000 bytes and
// around multiples of sixteen blocks: the AVX-512 engine expands the words
// of the next sixteen blocks while it compresses the present ones, so one,
// two and several groups of sixteen, with and without blocks left over,
// each take a different path.
TEST(Sm3, EveryEngineAgreesWithOpenSslAtEveryLengthTo1000) {
  const Bytes all = RandomBytes(64 * 81 + 64, 77);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1000; ++n) lengths.push_back(n);
  for (size_t blocks : {15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 63u, 64u, 65u, 80u}) {
    for (size_t extra : {0u, 1u, 55u, 56u, 63u}) lengths.push_back(64 * blocks + extra);
  }
  std::vector<Bytes> expected;
  for (size_t n : lengths) expected.push_back(OpenSslSm3(Bytes(all.begin(), all.begin() + n)));
  for (const auto& e : kEngines) {
    if (!sealcore::Sm3EngineAvailable(e.engine)) {
      std::printf("engine %s: not on this processor, skipped\n", e.name);
      continue;
    }
    for (size_t i = 0; i < lengths.size(); ++i) {
      ASSERT_EQ(ToHex(DigestWith(e.engine, all.data(), lengths[i])), ToHex(expected[i]))
          << e.name << ", length " << lengths[i];
    }
  }
}

TEST(Sm3, EveryEngineAgreesWithOpenSslOnLargeInputs) {
  for (size_t n : {4096u, 4099u, 65536u + 17u, 1u << 20, (3u << 20) + 5u, (5u << 20) - 1}) {
    const Bytes data = RandomBytes(n, static_cast<uint32_t>(n));
    const std::string expected = ToHex(OpenSslSm3(data));
    EXPECT_EQ(ToHex(Digest(data)), expected) << "length " << n;
    for (const auto& e : kEngines) {
      if (!sealcore::Sm3EngineAvailable(e.engine)) continue;
      EXPECT_EQ(ToHex(DigestWith(e.engine, data.data(), n)), expected)
          << e.name << ", length " << n;
    }
  }
}

// Callers hand over data at any address and in pieces: a partial block
// buffered first, then whole blocks read straight from an address that is
// not a multiple of four, in runs of sixteen and more (the AVX-512 engine
// gathers its words from such runs) or fewer, then a tail. Every engine must
// give OpenSSL's digest.
TEST(Sm3, EveryEngineAgreesWithOpenSslOnUnalignedPieces) {
  struct PieceCase {
    size_t offset;  // of the data from the buffer's start
    size_t head;    // bytes of the first update
    size_t body;    // of the second
    size_t tail;    // of the third
  };
  const PieceCase cases[] = {
      {1, 1, 64 * 16, 0},        {3, 63, 64 * 16 + 1, 7},   {1, 64, 64 * 32, 63},
      {2, 65, 64 * 33 + 37, 1},  {3, 5, 64 * 17 - 5, 64},   {1, 0, 64 * 48 + 3, 0},
      {2, 37, 64 * 15 + 27, 64}, {1, 13, 64 * 80 + 51, 13},
  };
  const Bytes buffer = RandomBytes(64 * 83, 16);
  for (const auto& e : kEngines) {
    if (!sealcore::Sm3EngineAvailable(e.engine)) continue;
    for (const auto& c : cases) {
      const uint8_t* data = buffer.data() + c.offset;
      const size_t total = c.head + c.body + c.tail;
      ASSERT_LE(c.offset + total, buffer.size());
      sealcore::Sm3Context ctx;
      sealcore::Sm3Init(&ctx);
      ctx.engine = e.engine;
      sealcore::Sm3Update(&ctx, data, uint32_t(c.head));
      sealcore::Sm3Update(&ctx, data + c.head, uint32_t(c.body));
      sealcore::Sm3Update(&ctx, data + c.head + c.body, uint32_t(c.tail));
      Bytes d(32);
      sealcore::Sm3Final(&ctx, d.data());
      EXPECT_EQ(ToHex(d), ToHex(OpenSslSm3(Bytes(data, data + total))))
          << e.name << ", offset " << c.offset << ", pieces " << c.head << "+" << c.body << "+"
          << c.tail;
    }
  }
}

// Splitting the input anywhere must not change the digest.
TEST(Sm3, IncrementalEqualsOneShot) {
  const Bytes data = RandomBytes(200, 9);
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
