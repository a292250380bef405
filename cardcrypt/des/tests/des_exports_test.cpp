// The DES exports through libcardcrypt.so: single blocks on hex text and the
// ECB and CBC modes, with OpenSSL (EVP, legacy provider) as the oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "cardcrypt.h"
#include "des_oracle.h"
#include "test_support/hex.h"

namespace {

using oracle::Bytes;
using test_support::FromHex;
using test_support::RandomBytes;
using test_support::ToHex;

using BlockExport = void (*)(char*, const char*, const char*);

// Runs |fn| into a buffer prefilled with '#' and returns everything up to
// the first '#', so that a missing or extra terminator shows.
std::string CallBlock(BlockExport fn, const char* key, const char* data) {
  // Prefilled with '#' because the exports do not terminate out (see OutputIsNotTerminated), so
  // the first '#' marks where writing stopped; the longest result here is 32 characters.
  char out[128];
  std::memset(out, '#', sizeof out);
  fn(out, key, data);
  const void* end = std::memchr(out, '#', sizeof out);
  // With no '#' left, all 128 characters are returned, so an overrun still shows as a mismatch.
  return std::string(out, end ? static_cast<const char*>(end) - out : sizeof out);
}

// Same sentinel scheme for the mode exports, which also take a byte length; 600 characters cover
// the largest case, 255 bytes padded to 256, which is 512 hex characters.
std::string CallMode(void (*fn)(char*, const char*, const char*, int), const std::string& key,
                     const std::string& data, int length) {
  char out[600];
  std::memset(out, '#', sizeof out);
  fn(out, key.c_str(), data.c_str(), length);
  const void* end = std::memchr(out, '#', sizeof out);
  return std::string(out, end ? static_cast<const char*>(end) - out : sizeof out);
}

struct SingleBlockCase {
  const char* name;
  BlockExport fn;
  const char* key;
  const char* data;
  const char* expected;
  const char* source;
};

// The Des3 rows rely on EDE with K1 = K2: the first encryption and the decryption cancel, leaving
// single DES under K1, so the published single DES pair serves for triple DES too.
const SingleBlockCase kSingleBlockCases[] = {
    {"Des now_is_t", Des, "0123456789ABCDEF", "4EF5002BC94295D4", "3FA40E8A984D4815",
     "FIPS 81, appendix B"},
    {"Des plaintext bit 1", Des, "0101010101010101", "8000000000000000", "95F8A5E5DD31D900",
     "NBS SP 500-20"},
    {"Des key bit 1", Des, "8001010101010101", "0000000000000000", "95A8D72813DAA94D",
     "NBS SP 500-20"},
    {"_Des inverts", _Des, "0123456789ABCDEF", "3FA40E8A984D4815", "4EF5002BC94295D4",
     "FIPS 81, appendix B"},
    {"_Des lower case", _Des, "0123456789abcdef", "3fa40e8a984d4815", "4EF5002BC94295D4",
     "FIPS 81, appendix B"},
    {"Des3 equal halves is Des", Des3, "0123456789ABCDEF0123456789ABCDEF", "4EF5002BC94295D4",
     "3FA40E8A984D4815", "EDE with K1 = K2"},
    {"_Des3 equal halves is _Des", _Des3, "0123456789ABCDEF0123456789ABCDEF", "3FA40E8A984D4815",
     "4EF5002BC94295D4", "EDE with K1 = K2"},
};

TEST(DesExports, PublishedSingleBlocks) {
  for (const SingleBlockCase& c : kSingleBlockCases) {
    EXPECT_EQ(CallBlock(c.fn, c.key, c.data), c.expected) << c.name << " (" << c.source << ")";
  }
}

// Seeded for repeatable keys; Des and _Des get the hex of the first 8 key bytes, Des3 and _Des3
// the 32-character hex of all 16, each checked against the oracle in its own direction.
TEST(DesExports, SingleBlocksMatchOpenSsl) {
  std::mt19937 rng(4631);
  for (int i = 0; i < 300; ++i) {
    const Bytes key = RandomBytes(rng, 16);
    const Bytes k1(key.begin(), key.begin() + 8);
    const Bytes block = RandomBytes(rng, 8);
    const std::string data = ToHex(block);
    SCOPED_TRACE("key " + ToHex(key) + " data " + data);
    ASSERT_EQ(CallBlock(Des, ToHex(k1).c_str(), data.c_str()), ToHex(oracle::Des(k1, block, true)));
    ASSERT_EQ(CallBlock(_Des, ToHex(k1).c_str(), data.c_str()),
              ToHex(oracle::Des(k1, block, false)));
    ASSERT_EQ(CallBlock(Des3, ToHex(key).c_str(), data.c_str()),
              ToHex(oracle::Tdes(key, block, true)));
    ASSERT_EQ(CallBlock(_Des3, ToHex(key).c_str(), data.c_str()),
              ToHex(oracle::Tdes(key, block, false)));
  }
}

// A 16-character key to Des3 must act as K1 followed by eight zero bytes: it matches the oracle on
// that 16-byte key, differs from Des on the same text, and _Des3 under the same short key reverses
// it.
TEST(DesExports, ShortKeyForDes3IsZeroK2) {
  const Bytes key = oracle::Concat(FromHex("0123456789ABCDEF"), Bytes(8, 0));
  const Bytes block = FromHex("4EF5002BC94295D4");
  const std::string des3 = CallBlock(Des3, "0123456789ABCDEF", "4EF5002BC94295D4");
  EXPECT_EQ(des3, ToHex(oracle::Tdes(key, block, true)));
  EXPECT_NE(des3, CallBlock(Des, "0123456789ABCDEF", "4EF5002BC94295D4"));
  EXPECT_EQ(CallBlock(_Des3, "0123456789ABCDEF", des3.c_str()), "4EF5002BC94295D4");
}

// What out receives for data texts that are not 16 characters long.
TEST(DesExports, DataTextLengths) {
  const Bytes key = FromHex("0123456789ABCDEF");
  auto des = [&](const char* block) { return ToHex(oracle::Des(key, FromHex(block), true)); };
  // For 17 characters the odd text reads as 0123456789ABCDEF01, its first 8 bytes are encrypted,
  // and the 17th character, 1, follows the 16 result characters; past 32 characters nothing more
  // is written.
  const struct {
    const char* name;
    const char* data;
    std::string expected;
  } cases[] = {
      {"empty: a zero block", "", des("0000000000000000")},
      {"short: filled from the left", "ABCD", des("ABCD000000000000")},
      {"odd: implied leading zero", "ABC", des("0ABC000000000000")},
      {"17 characters: right-aligned block, then the 17th", "123456789ABCDEF01",
       des("0123456789ABCDEF") + "1"},
      {"20 characters: result, then characters 17-20", "1122334455667788AABB",
       des("1122334455667788") + "AABB"},
      {"32 characters: result, then characters 17-32", "1122334455667788AABBCCDDEEFF0011",
       des("1122334455667788") + "AABBCCDDEEFF0011"},
      {"40 characters: only the first 32 count", "1122334455667788AABBCCDDEEFF00119999999999",
       des("1122334455667788") + "AABBCCDDEEFF0011"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallBlock(Des, "0123456789ABCDEF", c.data), c.expected) << c.name;
  }
}

// The 20 'x' bytes show that Des writes exactly 16 characters and no terminator, which is why the
// helpers above look for a sentinel.
TEST(DesExports, OutputIsNotTerminated) {
  char out[20];
  std::memset(out, 'x', sizeof out);
  Des(out, "0123456789ABCDEF", "4EF5002BC94295D4");
  EXPECT_EQ(std::string(out, 20), "3FA40E8A984D4815xxxx");
}

// The oracle for Des3_ECB and Des3_CBC: the data with 80 00 .. behind it
// when the last block is partial, and OpenSSL's cipher over that.
Bytes PadWhenNeeded(Bytes data) {
  // Only a partial last block is padded: 10 bytes become 16, while 8 or 0 bytes stay as they are,
  // so a whole last block gets no extra block.
  if (data.size() % 8) data = oracle::PadMethod2(data);
  return data;
}

// n runs from 0 to 24 in steps of 1, covering every partial block length, then 31, 38, on up to
// 255 in steps of 7; the CBC oracle uses an IV of eight zero bytes.
TEST(DesModeExports, MatchOpenSslOnRandomData) {
  std::mt19937 rng(9797);
  for (int n = 0; n <= 255; n += (n < 24 ? 1 : 7)) {
    const Bytes key = RandomBytes(rng, 16);
    const Bytes k1(key.begin(), key.begin() + 8);
    const Bytes data = RandomBytes(rng, n);
    const Bytes padded = PadWhenNeeded(data);
    const std::string text = ToHex(data);
    SCOPED_TRACE("n " + std::to_string(n) + " key " + ToHex(key));
    EXPECT_EQ(CallMode(Des3_ECB, ToHex(key), text, n),
              ToHex(oracle::Evp("DES-EDE-ECB", key, padded, {})));
    EXPECT_EQ(CallMode(Des3_CBC, ToHex(key), text, n),
              ToHex(oracle::Evp("DES-EDE-CBC", key, padded, Bytes(8, 0))));
    // A 16-character key: single DES for ECB, triple DES with K2 = 0 for CBC.
    EXPECT_EQ(CallMode(Des3_ECB, ToHex(k1), text, n),
              ToHex(oracle::Evp("DES-ECB", k1, padded, {})));
    EXPECT_EQ(
        CallMode(Des3_CBC, ToHex(k1), text, n),
        ToHex(oracle::Evp("DES-EDE-CBC", oracle::Concat(k1, Bytes(8, 0)), padded, Bytes(8, 0))));
  }
}

TEST(DesModeExports, PaddingAndLengthRules) {
  const std::string key = "0123456789ABCDEFFEDCBA9876543210";
  const Bytes k = FromHex(key);
  auto ecb = [&](const char* plain) {
    return ToHex(oracle::Evp("DES-EDE-ECB", k, FromHex(plain), {}));
  };
  // With length 3 only the first 6 characters, 001122, are taken and the other text bytes are
  // zero, yet 80 still follows byte 10, since the byte count comes from the text; 259 gives the
  // same result as 3 because only length mod 256 counts.
  const struct {
    const char* name;
    std::string data;
    int length;
    std::string expected;
  } cases[] = {
      {"one whole block: no padding block", "0011223344556677", 8, ecb("0011223344556677")},
      {"10 bytes: 80 behind byte 10", "00112233445566778899", 10,
       ecb("00112233445566778899800000000000")},
      {"empty data writes nothing", "", 0, ""},
      {"empty data, length ignored", "", 40, ""},
      {"length below the text: bytes behind it are zero", "00112233445566778899", 3,
       ecb("00112200000000000000800000000000")},
      {"length taken mod 256", "00112233445566778899", 256 + 3,
       ecb("00112200000000000000800000000000")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallMode(Des3_ECB, key, c.data, c.length), c.expected) << c.name;
  }
}

// Which characters become the block and the key: the single-block exports
// convert whole texts (an odd one right-aligned, a space and 'G' as 0), the
// mode exports the first 2 x length characters while the byte count comes
// from the text's own length.
TEST(DesExports, CharactersThatReachTheCipher) {
  const Bytes fips_key = FromHex("0123456789ABCDEF");
  const std::string key32 = "0123456789ABCDEFFEDCBA9876543210";
  const Bytes k = FromHex(key32);
  auto tdes = [&](const char* block) { return ToHex(oracle::Tdes(k, FromHex(block), true)); };
  // ABC with length 1 takes AB and pads after one byte; ABCDE with length 3 asks for 6 characters,
  // but its 5 count as 2 bytes, so 80 follows ABCD; a 31-character key is expected to give single
  // DES under 0123456789ABCDEF.
  const struct {
    const char* name;
    std::string got;
    std::string expected;
  } cases[] = {
      {"Des: a 15-character key has an implied leading 0",
       CallBlock(Des, "123456789ABCDEF", "4EF5002BC94295D4"),
       ToHex(oracle::Des(fips_key, FromHex("4EF5002BC94295D4"), true))},
      {"Des: 'G' in the key reads as 0", CallBlock(Des, "G123456789ABCDEF", "4EF5002BC94295D4"),
       ToHex(oracle::Des(fips_key, FromHex("4EF5002BC94295D4"), true))},
      {"Des: spaces in the data read as 0", CallBlock(Des, "0123456789ABCDEF", "4E6F772 69732 74"),
       ToHex(oracle::Des(fips_key, FromHex("4EF5002BC94295D4"), true))},
      {"Des3_ECB: the first 2 x length characters, not the right-aligned text",
       CallMode(Des3_ECB, key32, "ABC", 1), tdes("AB80000000000000")},
      {"Des3_ECB: a length beyond the text's bytes still pads at the text's count",
       CallMode(Des3_ECB, key32, "ABCDE", 3), tdes("ABCD800000000000")},
      {"Des3_CBC: the same characters as Des3_ECB", CallMode(Des3_CBC, key32, "ABC", 1),
       tdes("AB80000000000000")},
      {"Des3_ECB: a 31-character key is single DES under its right-aligned bytes",
       CallMode(Des3_ECB, key32.substr(1), "0011223344556677", 8),
       ToHex(oracle::Des(FromHex("0123456789ABCDEF"), FromHex("0011223344556677"), true))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.expected) << c.name;
  }
}

// With an IV of eight zero bytes, the first CBC block is the cipher applied to the first data
// block alone, so a difference from ECB there shows that the short key selects a different cipher
// in CBC, not just chaining.
TEST(DesModeExports, ShortKeyEcbIsSingleDesButCbcIsNot) {
  const std::string data = "00112233445566778899AABBCCDDEEFF";
  const std::string ecb = CallMode(Des3_ECB, "0123456789ABCDEF", data, 16);
  const std::string cbc = CallMode(Des3_CBC, "0123456789ABCDEF", data, 16);
  const Bytes k1 = FromHex("0123456789ABCDEF");
  EXPECT_EQ(ecb.substr(0, 16), ToHex(oracle::Des(k1, FromHex("0011223344556677"), true)));
  EXPECT_NE(cbc.substr(0, 16), ecb.substr(0, 16));
}

}  // namespace
