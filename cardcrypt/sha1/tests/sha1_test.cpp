// Both SHA-1 implementations against FIPS 180-1's examples, Python's hashlib
// (vectors made at build time) and OpenSSL's EVP interface.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sha1/sha1.h"
#include "test_support/hex.h"

namespace cardcrypt {
namespace {

using test_support::Bytes;
using test_support::FromHex;
using test_support::ToHex;

// Hashes the whole message in a single Sha1Update between Init and Final and returns the digest as
// hex text, which the tests compare with the upper-case digest strings below.
std::string Incremental(const uint8_t* data, size_t n) {
  Sha1Context ctx;
  uint8_t digest[kSha1DigestSize];
  Sha1Init(&ctx);
  Sha1Update(&ctx, data, n);
  Sha1Final(digest, &ctx);
  return ToHex(digest, sizeof digest);
}

// Takes the same bytes through Sha1Algo in one call, so each test checks both implementations
// against one expected value.
std::string OneShot(const uint8_t* data, size_t n) {
  uint8_t digest[kSha1DigestSize];
  Sha1Algo(data, n, digest);
  return ToHex(digest, sizeof digest);
}

// Provides the reference digest from OpenSSL. EVP_Digest returns 1 on success, and that is checked
// as a non-fatal expectation; for SHA-1, size comes back as 20, so the hex text has 40 characters.
std::string Evp(const uint8_t* data, size_t n) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(1, EVP_Digest(data, n, digest, &size, EVP_sha1(), nullptr));
  return ToHex(digest, size);
}

struct Vector {
  const char* message_hex;
  const char* digest_hex;
};

// Each entry in the generated include file is a brace pair holding the message and its digest,
// both as hex text.
const Vector kHashlib[] = {
#include "sha1_hashlib_vectors.inc"
};

// FIPS 180-1, appendices A and B (and C, a million 'a', below).
const struct {
  const char* message;
  const char* digest;
} kFips180[] = {
    {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
    {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},  // NIST CAVP SHA1ShortMsg, Len = 0
};

TEST(Sha1, Fips180Examples) {
  for (const auto& v : kFips180) {
    // strlen supplies the byte count, so the empty message hashes with n = 0 and its digest comes
    // from padding alone.
    const auto* p = reinterpret_cast<const uint8_t*>(v.message);
    EXPECT_EQ(v.digest, Incremental(p, std::strlen(v.message))) << v.message;
    EXPECT_EQ(v.digest, OneShot(p, std::strlen(v.message))) << v.message;
  }
}

TEST(Sha1, Fips180MillionA) {
  // 1000000 bytes is exactly 15625 blocks of 64, so all of the padding falls into one extra block.
  const Bytes a(1000000, 'a');
  EXPECT_EQ("34AA973CD4C4DAA4F61EEB2BDBAD27316534016F", Incremental(a.data(), a.size()));
  EXPECT_EQ("34AA973CD4C4DAA4F61EEB2BDBAD27316534016F", OneShot(a.data(), a.size()));
}

// Lengths around the padding boundaries (54..65, 119..129) and random ones.
TEST(Sha1, HashlibVectors) {
  for (const Vector& v : kHashlib) {
    const Bytes m = FromHex(v.message_hex);
    EXPECT_EQ(v.digest_hex, Incremental(m.data(), m.size())) << "length " << m.size();
    EXPECT_EQ(v.digest_hex, OneShot(m.data(), m.size())) << "length " << m.size();
  }
}

TEST(Sha1, BothImplementationsMatchOpenSslAtEveryLengthUpTo300) {
  // The fixed seed makes both the data and any failing length reproducible. Lengths 0 to 300 cross
  // the 55/56 boundary, where the length field stops fitting in the last block, in four blocks.
  // ASSERT stops the test at the first wrong length.
  std::mt19937 rng(7);
  Bytes m(300);
  for (auto& b : m) b = uint8_t(rng());
  for (size_t n = 0; n <= m.size(); ++n) {
    const std::string want = Evp(m.data(), n);
    ASSERT_EQ(want, Incremental(m.data(), n)) << "length " << n;
    ASSERT_EQ(want, OneShot(m.data(), n)) << "length " << n;
  }
}

// Splitting the message anywhere, in two or in random pieces, changes
// nothing; a context is wiped by Sha1Final.
TEST(Sha1, IncrementalEqualsOneShotAtEverySplit) {
  std::mt19937 rng(11);
  Bytes m(200);
  for (auto& b : m) b = uint8_t(rng());
  const std::string want = Evp(m.data(), m.size());
  // A split of 0 or of 200 makes one of the two Update calls empty.
  for (size_t split = 0; split <= m.size(); ++split) {
    Sha1Context ctx;
    uint8_t digest[kSha1DigestSize];
    Sha1Init(&ctx);
    Sha1Update(&ctx, m.data(), split);
    Sha1Update(&ctx, m.data() + split, m.size() - split);
    Sha1Final(digest, &ctx);
    ASSERT_EQ(want, ToHex(digest, sizeof digest)) << "split at " << split;
    const Sha1Context zero{};
    // The comparison covers every byte of the context, so Sha1Final must clear all of it, not only
    // the hash words.
    EXPECT_EQ(0, std::memcmp(&ctx, &zero, sizeof ctx));
  }
  for (int trial = 0; trial < 50; ++trial) {
    Sha1Context ctx;
    uint8_t digest[kSha1DigestSize];
    Sha1Init(&ctx);
    for (size_t done = 0; done < m.size();) {
      // rng() % 80 can be 0, which mixes empty updates in. Pieces of up to 79 bytes straddle block
      // edges. min trims the last piece to what remains, so done reaches exactly 200.
      const size_t piece = std::min<size_t>(rng() % 80, m.size() - done);
      Sha1Update(&ctx, m.data() + done, piece);
      done += piece;
    }
    Sha1Final(digest, &ctx);
    ASSERT_EQ(want, ToHex(digest, sizeof digest)) << "trial " << trial;
  }
}

// The second implementation fed in pieces of whole blocks, as SHA1_Algo
// feeds a message longer than its work area: the split changes nothing.
TEST(Sha1, SecondImplementationInPiecesMatchesOpenSsl) {
  const struct {
    size_t length;
    size_t blocks_per_piece;
  } cases[] = {{0, 1},     {63, 1},    {64, 1},   {119, 1},    {2048, 32},
               {2049, 32}, {4096, 32}, {4160, 7}, {10000, 32}, {10000, 1}};
  std::mt19937 rng(29);
  for (const auto& c : cases) {
    Bytes m(c.length);
    for (auto& b : m) b = uint8_t(rng());
    uint32_t h[5];
    Sha1AlgoStart(h);
    // For example, 4160 bytes is 65 whole blocks. With 7 blocks per piece, that makes nine pieces
    // of 7 and one of 2, and the finish then gets a tail of 0 bytes. For 10000 bytes, there are
    // 156 blocks and a 16-byte tail.
    const size_t whole = c.length / kSha1BlockSize;
    for (size_t done = 0; done < whole;) {
      const size_t count = std::min(c.blocks_per_piece, whole - done);
      Sha1AlgoBlocks(h, m.data() + done * kSha1BlockSize, count);
      done += count;
    }
    uint8_t digest[kSha1DigestSize];
    // Finish gets the tail of fewer than 64 bytes, but also the total length, because the padding
    // encodes the length of the whole message.
    Sha1AlgoFinish(h, m.data() + whole * kSha1BlockSize, c.length - whole * kSha1BlockSize,
                   c.length, digest);
    EXPECT_EQ(Evp(m.data(), m.size()), ToHex(digest, sizeof digest)) << "length " << c.length;
    const uint32_t zero[5] = {};
    EXPECT_EQ(0, std::memcmp(h, zero, sizeof h)) << "state left behind";
  }
}

TEST(Sha1, RandomLengthsUpToTheWorkAreaMatchOpenSsl) {
  std::mt19937 rng(13);
  for (int trial = 0; trial < 100; ++trial) {
    // Lengths run from 0 to kSha1WorkArea inclusive, because the modulus is one more than the work
    // area.
    Bytes m(rng() % (kSha1WorkArea + 1));
    for (auto& b : m) b = uint8_t(rng());
    const std::string want = Evp(m.data(), m.size());
    EXPECT_EQ(want, Incremental(m.data(), m.size())) << "length " << m.size();
    EXPECT_EQ(want, OneShot(m.data(), m.size())) << "length " << m.size();
  }
}

}  // namespace
}  // namespace cardcrypt
