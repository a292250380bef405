// The card MAC, encryption and derivation exports through libcardcrypt.so.
// Expected values come from ISO/IEC 9797-1 MAC algorithms 1 and 3 and the
// derivations built from OpenSSL's DES in the test, never from our engine.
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

// Copies |count| bytes starting at |from|. Callers keep from + count within |b|, for example the
// two 8-byte halves of a 16-byte key.
Bytes Slice(const Bytes& b, size_t from, size_t count) {
  return Bytes(b.begin() + from, b.begin() + from + count);
}

// |out| prefilled with '#': returns the text up to the first '#', NULs as '.'.
template <typename Call>
std::string Written(Call call) {
  // 256 '#' bytes are more than any output the tests ask for. The first '#' still present marks
  // where the export stopped writing.
  char out[256];
  std::memset(out, '#', sizeof out);
  call(out);
  // If no '#' is left, the call wrote all 256 bytes and the whole buffer is kept. A NUL the export
  // writes shows as '.', so a written terminator is visible in the compared text.
  const void* end = std::memchr(out, '#', sizeof out);
  std::string s(out, end ? static_cast<const char*>(end) - out : sizeof out);
  for (char& c : s) {
    if (c == '\0') c = '.';
  }
  return s;
}

// Method 2 padding is added only when the length is not a multiple of 8. Eight bytes stay one
// block, nine become sixteen, and zero bytes stay empty. Common_MAC and the card encryption
// exports follow this rule, while the Mac16 and MacTC16 checks pad every time.
Bytes PadWhenNeeded(Bytes data) {
  if (data.size() % 8) data = oracle::PadMethod2(data);
  return data;
}

// The SSSE session key: 4 bytes of the card's random number and 4 zero
// bytes, enciphered under the master key.
Bytes SsseSessionKey(const Bytes& key, const Bytes& random) {
  // Only random bytes 0..3 reach the session key. Any random text agreeing in its first 8
  // characters therefore gives the same key.
  Bytes block = Slice(random, 0, 4);
  block.resize(8, 0);
  // A 16-byte master enciphers the block with two-key triple DES, and any other length uses single
  // DES.
  return key.size() == 16 ? oracle::Tdes(key, block, true) : oracle::Des(key, block, true);
}

// Covers every n from 0 to 128, kRetailMacDataBytes. The fixed seed makes a failing n
// reproducible.
TEST(CardMacs, MatchIsoMacAlgorithmsOnRandomData) {
  std::mt19937 rng(97971);
  for (int n = 0; n <= 128; ++n) {
    const Bytes key = RandomBytes(rng, 16);
    const Bytes k1 = Slice(key, 0, 8);
    const Bytes iv = RandomBytes(rng, 8);
    const Bytes random = RandomBytes(rng, 8);
    const Bytes data = RandomBytes(rng, n);
    const std::string kt = ToHex(key), dt = ToHex(data), it = ToHex(iv), rt = ToHex(random);
    SCOPED_TRACE("n " + std::to_string(n) + " key " + kt);

    // Method 2 always adds padding, so n = 0 still MACs one block 80 00 00 00 00 00 00 00.
    const Bytes alg3 = oracle::MacAlg3(key, oracle::PadMethod2(data), iv);
    EXPECT_EQ(Written([&](char* o) { Mac16(o, kt.c_str(), dt.c_str(), it.c_str(), n); }),
              ToHex(alg3));
    EXPECT_EQ(Written([&](char* o) { MacTC16(o, kt.c_str(), dt.c_str(), it.c_str(), n); }),
              ToHex(Slice(alg3, 0, 4)));
    // Above 50 bytes, kMacTc8DataBytes, MacTC8 cuts its data, so no comparison is made there.
    if (n <= 50) {
      // MacTC8 takes the first 16 characters of a longer key.
      EXPECT_EQ(Written([&](char* o) { MacTC8(o, kt.c_str(), dt.c_str(), n); }),
                ToHex(Slice(oracle::MacAlg1Des(k1, oracle::PadMethod2(data)), 0, 4)));
    }
    // Common_MAC gets the whole data text. Data of whole blocks is chained without an extra
    // padding block.
    EXPECT_EQ(Written([&](char* o) { Common_MAC(dt.c_str(), kt.c_str(), it.c_str(), o); }),
              ToHex(oracle::MacAlg3(key, PadWhenNeeded(data), iv)));
    // Both a 16-byte and an 8-byte master key are tried, so the triple and the single DES
    // session-key paths are both checked.
    for (const Bytes& master : {key, k1}) {
      const std::string mt = ToHex(master);
      const Bytes mac =
          oracle::MacAlg1Des(SsseSessionKey(master, random), oracle::PadMethod2(data));
      EXPECT_EQ(Written([&](char* o) { SSSE_Mac(o, mt.c_str(), dt.c_str(), rt.c_str(), n); }),
                ToHex(Slice(mac, 0, 4)));
    }
    // Method 1 pads with zero bytes and adds none to empty data. For n = 0 no block is chained,
    // and the result is the zero initial value.
    EXPECT_EQ(
        Written([&](char* o) { CheckSums(dt.c_str(), kt.c_str(), o, n); }),
        n == 0 ? "0000000000000000" : ToHex(oracle::MacAlg1Tdes(key, oracle::PadMethod1(data))));
  }
}

TEST(CardMacs, PaddingAndLengthRules) {
  // The key reads as K1 = 0123456789ABCDEF and K2 = FEDCBA9876543210. K1 alone is the single-DES
  // key of the 16-character cases.
  const std::string key = "0123456789ABCDEFFEDCBA9876543210";
  const Bytes k = FromHex(key), k1 = Slice(k, 0, 8);
  const std::string zero_iv = "0000000000000000";
  const std::string eight = "0011223344556677";
  // Each case pairs what an export wrote with what it should equal. For CheckSums with n = 264,
  // beyond the 255-byte limit, the data is cut to 255 bytes: the 8 text bytes and 247 zero bytes,
  // which method 1 brings to 256.
  const struct {
    const char* name;
    std::string got;
    std::string expected;
  } cases[] = {
      {"MacTC8 n = 8 chains the block and a whole padding block",
       Written([&](char* o) { MacTC8(o, "0123456789ABCDEF", eight.c_str(), 8); }),
       ToHex(Slice(oracle::MacAlg1Des(k1, FromHex(eight + "8000000000000000")), 0, 4))},
      {"MacTC8 n taken mod 256",
       Written([&](char* o) { MacTC8(o, "0123456789ABCDEF", eight.c_str(), 256 + 8); }),
       Written([&](char* o) { MacTC8(o, "0123456789ABCDEF", eight.c_str(), 8); })},
      {"Common_MAC with 8 bytes chains one block",
       Written([&](char* o) { Common_MAC(eight.c_str(), key.c_str(), zero_iv.c_str(), o); }),
       ToHex(oracle::MacAlg3(k, FromHex(eight), Bytes(8, 0)))},
      {"Common_MAC reads exactly 16 characters of the initial value",
       Written([&](char* o) { Common_MAC(eight.c_str(), key.c_str(), "1111111111111111FFFF", o); }),
       ToHex(oracle::MacAlg3(k, FromHex(eight), FromHex("1111111111111111")))},
      {"MacTC16 with a zero initial value is the truncated retail MAC",
       Written([&](char* o) { MacTC16(o, key.c_str(), eight.c_str(), zero_iv.c_str(), 8); }),
       ToHex(Slice(oracle::MacAlg3(k, FromHex(eight + "8000000000000000"), Bytes(8, 0)), 0, 4))},
      {"Mac16 and MacTC16 agree in the first 8 characters", Written([&](char* o) {
                                                              // Mac16 writes 16 characters. Only the first 8 are
                                                              // compared with the 8 that MacTC16 writes for the
                                                              // same arguments.
                                                              Mac16(o, key.c_str(), eight.c_str(),
                                                                    zero_iv.c_str(), 8);
                                                            }).substr(0, 8),
       Written([&](char* o) { MacTC16(o, key.c_str(), eight.c_str(), zero_iv.c_str(), 8); })},
      {"Mac16 uses only the first n bytes of a longer text", Written([&](char* o) {
         // n = 3 takes 00 11 22 from "0011223344556677AABB", and padding makes the block
         // 0011228000000000.
         Mac16(o, key.c_str(), (eight + "AABB").c_str(), zero_iv.c_str(), 3);
       }),
       ToHex(oracle::MacAlg3(k, FromHex("0011228000000000"), Bytes(8, 0)))},
      {"CheckSums n = 9: the ninth byte and seven zero bytes",
       Written([&](char* o) { CheckSums((eight + "99").c_str(), key.c_str(), o, 9); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex(eight + "9900000000000000")))},
      {"CheckSums n = 0 is the zero initial value",
       Written([&](char* o) { CheckSums(eight.c_str(), key.c_str(), o, 0); }), zero_iv},
      {"CheckSums does not reduce n mod 256",
       Written([&](char* o) { CheckSums(eight.c_str(), key.c_str(), o, 256 + 8); }),
       ToHex(oracle::MacAlg1Tdes(
           k, oracle::PadMethod1(oracle::Concat(FromHex(eight), Bytes(247, 0)))))},
      {"VSDC_MAC on 5 characters: one piece 12345, 8, ten zeros",
       Written([&](char* o) { VSDC_MAC("12345", key.c_str(), o); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex("1234580000000000")))},
      {"VSDC_MAC on 16 characters: a whole extra piece 8 and 15 zeros",
       Written([&](char* o) { VSDC_MAC(eight.c_str(), key.c_str(), o); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex(eight + "8000000000000000")))},
      {"VSDC_MAC on 18 characters",
       Written([&](char* o) { VSDC_MAC((eight + "AB").c_str(), key.c_str(), o); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex(eight + "AB80000000000000")))},
      {"VSDC_MAC on nothing: one piece 8 and 15 zeros",
       Written([&](char* o) { VSDC_MAC("", key.c_str(), o); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex("8000000000000000")))},
      {"VSDC_MAC uses the first 32 characters of a longer key",
       Written([&](char* o) { VSDC_MAC("12345", (key + "77").c_str(), o); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex("1234580000000000")))},
      {"EncryTC16 n = 8 writes exactly 16 characters",
       Written([&](char* o) { EncryTC16(o, key.c_str(), eight.c_str(), 8); }),
       ToHex(oracle::Tdes(k, FromHex(eight), true))},
      {"EncryTC16 pads a partial block, single DES for a 16-character key",
       Written([&](char* o) { EncryTC16(o, "0123456789ABCDEF", (eight + "AA").c_str(), 9); }),
       ToHex(oracle::Evp("DES-ECB", k1, FromHex(eight + "AA80000000000000"), {}))},
      {"EncryTC16 with n = 0 writes nothing",
       Written([&](char* o) { EncryTC16(o, key.c_str(), eight.c_str(), 0); }), ""},
      {"SSSE_Encry n = 5 writes 16 characters",
       Written([&](char* o) { SSSE_Encry(o, key.c_str(), "0102030405", "A1B2C3D4E5F60718", 5); }),
       ToHex(oracle::Des(SsseSessionKey(k, FromHex("A1B2C3D4E5F60718")),
                         FromHex("0102030405800000"), true))},
  };
  // The case name goes with the failure, so the message says which rule broke.
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.expected) << c.name;
  }
}

// Which characters become data bytes. MacTC8, CheckSums, EncryTC16 and
// SSSE_Encry convert the first 2 x n characters; MacTC16, Mac16 and SSSE_Mac
// convert the whole text, so an odd one is right-aligned before the first n
// bytes are taken; Son01 reads each level's 16 characters as they are.
// Odd-length texts tell the two apart.
TEST(CardMacs, CharactersThatBecomeDataBytes) {
  // Both key lengths are used. The 16-character key is also K1 of the 32-character one.
  const std::string key32 = "0123456789ABCDEFFEDCBA9876543210", key16 = "0123456789ABCDEF";
  const Bytes k = FromHex(key32), k1 = FromHex(key16);
  const std::string zero_iv = "0000000000000000", random = "A1B2C3D4E5F60718";
  // This is the session key expected from the 8-byte master and the first four random bytes A1 B2
  // C3 D4.
  const Bytes session16 = SsseSessionKey(k1, FromHex(random));
  // With "ABC" and n = 1, reading the first 2n characters gives AB. Right-aligning the whole text
  // gives 0ABC, that is bytes 0A BC, whose first byte is 0A. With "112233445" and n = 2,
  // right-aligning gives 0112233445, and the first two bytes are 01 12.
  const struct {
    const char* name;
    std::string got;
    std::string expected;
  } cases[] = {
      {"MacTC8: the first 2n characters of an odd text",
       Written([&](char* o) { MacTC8(o, key16.c_str(), "ABC", 1); }),
       ToHex(Slice(oracle::MacAlg1Des(k1, FromHex("AB80000000000000")), 0, 4))},
      {"Mac16: the whole odd text right-aligned, then n bytes",
       Written([&](char* o) { Mac16(o, key32.c_str(), "ABC", zero_iv.c_str(), 1); }),
       ToHex(oracle::MacAlg3(k, FromHex("0A80000000000000"), Bytes(8, 0)))},
      {"MacTC16: the whole odd text right-aligned, then n bytes",
       Written([&](char* o) { MacTC16(o, key32.c_str(), "112233445", zero_iv.c_str(), 2); }),
       ToHex(Slice(oracle::MacAlg3(k, FromHex("0112800000000000"), Bytes(8, 0)), 0, 4))},
      {"SSSE_Mac: the whole odd text right-aligned, then n bytes",
       Written([&](char* o) { SSSE_Mac(o, key16.c_str(), "ABC", random.c_str(), 1); }),
       ToHex(Slice(oracle::MacAlg1Des(session16, FromHex("0A80000000000000")), 0, 4))},
      {"SSSE_Mac: an 8-character random text gives the same session key",
       Written([&](char* o) { SSSE_Mac(o, key16.c_str(), "ABC", random.substr(0, 8).c_str(), 1); }),
       ToHex(Slice(oracle::MacAlg1Des(session16, FromHex("0A80000000000000")), 0, 4))},
      {"CheckSums: zero bytes after the ninth, whatever the text holds there",
       Written([&](char* o) { CheckSums("001122334455667799AA", key32.c_str(), o, 9); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex("00112233445566779900000000000000")))},
      {"CheckSums: the first 2n characters of an odd text",
       Written([&](char* o) { CheckSums("0011223344556677889", key32.c_str(), o, 9); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex("00112233445566778800000000000000")))},
      {"EncryTC16: the first 2n characters of an odd text",
       Written([&](char* o) { EncryTC16(o, key16.c_str(), "ABC", 1); }),
       ToHex(oracle::Des(k1, FromHex("AB80000000000000"), true))},
      {"SSSE_Encry: the first 2n characters of an odd text",
       Written([&](char* o) { SSSE_Encry(o, key16.c_str(), "ABC", random.c_str(), 1); }),
       ToHex(oracle::Des(session16, FromHex("AB80000000000000"), true))},
      {"VSDC_MAC: lower case and a space (as 0) inside a piece",
       Written([&](char* o) { VSDC_MAC("ab 45", key32.c_str(), o); }),
       ToHex(oracle::MacAlg1Tdes(k, FromHex("AB04580000000000")))},
      {"Son01: 17 characters are one level over the first 16 as they are",
       Written([&](char* o) {
         // The first 33 bytes are zeroed as in the Son01 level tests. Whatever follows the 16
         // derived characters then reads as '.', and substr keeps just one of them.
         std::memset(o, 0, 33);
         Son01(o, key16.c_str(), "0102030405060708F");
       }).substr(0, 17),
       ToHex(oracle::Des(k1, FromHex("0102030405060708"), true)) + "."},
  };
  // The case name is printed with each mismatch.
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.expected) << c.name;
  }
}

// n runs up to 48, kCardEncryptResultBytes, the six blocks the result area holds. For n = 0 the
// padded data is empty, and nothing is expected to be written.
TEST(CardEncryption, MatchesOpenSslEcb) {
  std::mt19937 rng(1616);
  for (int n = 0; n <= 48; ++n) {
    const Bytes key = RandomBytes(rng, 16), k1 = Slice(key, 0, 8);
    const Bytes random = RandomBytes(rng, 8);
    const Bytes data = RandomBytes(rng, n);
    const Bytes padded = PadWhenNeeded(data);
    const std::string kt = ToHex(key), k1t = ToHex(k1), dt = ToHex(data), rt = ToHex(random);
    SCOPED_TRACE("n " + std::to_string(n));
    // A 32-character key is checked against OpenSSL's two-key EDE in ECB mode, and its first 16
    // characters against single DES ECB.
    EXPECT_EQ(Written([&](char* o) { EncryTC16(o, kt.c_str(), dt.c_str(), n); }),
              ToHex(oracle::Evp("DES-EDE-ECB", key, padded, {})));
    EXPECT_EQ(Written([&](char* o) { EncryTC16(o, k1t.c_str(), dt.c_str(), n); }),
              ToHex(oracle::Evp("DES-ECB", k1, padded, {})));
    for (const Bytes& master : {key, k1}) {
      const std::string mt = ToHex(master);
      // SSSE_Encry encrypts with single DES under the session key, whichever master length derived
      // that key.
      EXPECT_EQ(Written([&](char* o) { SSSE_Encry(o, mt.c_str(), dt.c_str(), rt.c_str(), n); }),
                ToHex(oracle::Evp("DES-ECB", SsseSessionKey(master, random), padded, {})));
    }
  }
}

// The expected output is 3DES(K1 || K2, D) followed by 3DES(K2 || K1, D): the right half uses the
// key with its halves swapped.
TEST(KeyDerivation, SessKey) {
  std::mt19937 rng(2020);
  for (int i = 0; i < 50; ++i) {
    const Bytes key = RandomBytes(rng, 16), d = RandomBytes(rng, 8);
    const Bytes swapped = oracle::Concat(Slice(key, 8, 8), Slice(key, 0, 8));
    EXPECT_EQ(Written([&](char* o) { SessKey(ToHex(d).c_str(), ToHex(key).c_str(), o); }),
              ToHex(oracle::Tdes(key, d, true)) + ToHex(oracle::Tdes(swapped, d, true)));
  }
  // Equal halves: the swapped key is the same key, so Left = Right.
  const std::string got =
      Written([](char* o) { SessKey("0011223344556677", "0123456789ABCDEF0123456789ABCDEF", o); });
  // The output is two 16-character halves, 32 characters in all.
  ASSERT_EQ(got.size(), 32u);
  EXPECT_EQ(got.substr(0, 16), got.substr(16));
  // With K1 = K2, E(K1, D(K1, E(K1, x))) reduces to single DES under K1, which this check
  // confirms.
  EXPECT_EQ(got.substr(0, 16),
            ToHex(oracle::Des(FromHex("0123456789ABCDEF"), FromHex("0011223344556677"), true)));
}

// One level of Son01 after OpenSSL: DES for a 16-character key; for a
// 32-character key 3DES(D) || 3DES(D XOR FF..FF).
std::string DeriveLevel(const std::string& key, const std::string& d) {
  const Bytes block = FromHex(d);
  // Any key that is not 32 characters is treated as a single DES key, giving a 16-character
  // result.
  if (key.size() != 32) return ToHex(oracle::Des(FromHex(key), block, true));
  // The right half of a double-key level enciphers D with every bit flipped.
  Bytes inverted = block;
  for (auto& c : inverted) c ^= 0xFF;
  return ToHex(oracle::Tdes(FromHex(key), block, true)) +
         ToHex(oracle::Tdes(FromHex(key), inverted, true));
}

// Son01 writes 32 characters after two or three levels: a 16-character key
// comes with 16 NULs (shown as '.').
std::string AsOut32(std::string key) { return key + std::string(32 - key.size(), '.'); }

// Each level's result is the key of the next level. A 16-character master stays 16 characters
// through every level, and AsOut32 supplies the 16 NULs that follow it.
TEST(KeyDerivation, Son01Levels) {
  const std::string d1 = "0102030405060708", d2 = "1112131415161718", d3 = "A1A2A3A4A5A6A7A8";
  const std::string master32 = "0123456789ABCDEFFEDCBA9876543210";
  const std::string master16 = "133457799BBCDFF1";
  const struct {
    const char* name;
    std::string key;
    std::string derivation;
    std::string expected;
  } cases[] = {
      {"one level, double key", master32, d1, DeriveLevel(master32, d1)},
      {"one level, single key", master16, d1, DeriveLevel(master16, d1)},
      {"two levels, double key", master32, d1 + d2,
       AsOut32(DeriveLevel(DeriveLevel(master32, d1), d2))},
      {"two levels, single key", master16, d1 + d2,
       AsOut32(DeriveLevel(DeriveLevel(master16, d1), d2))},
      {"three levels, double key", master32, d1 + d2 + d3,
       AsOut32(DeriveLevel(DeriveLevel(DeriveLevel(master32, d1), d2), d3))},
      {"three levels, single key", master16, d1 + d2 + d3,
       AsOut32(DeriveLevel(DeriveLevel(DeriveLevel(master16, d1), d2), d3))},
      {"20 characters: only level 1", master32, d1 + "1112", DeriveLevel(master32, d1)},
      {"40 characters: only level 1", master32, d1 + d2 + "A1A2A3A4", DeriveLevel(master32, d1)},
  };
  // Only derivation texts of 32 and 48 characters go past level 1 here. Texts of 20 and 40
  // characters derive one level over their first 16.
  for (const auto& c : cases) {
    // Bytes 0..32 are zero and bytes 33..39 are '#', so a write beyond the 32 characters and their
    // NUL would show.
    char out[40];
    std::memset(out, 0, 33);
    std::memset(out + 33, '#', sizeof out - 33);
    Son01(out, c.key.c_str(), c.derivation.c_str());
    std::string got(out, 32);
    for (char& ch : got) {
      if (ch == '\0') ch = '.';
    }
    EXPECT_EQ(got, AsOut32(c.expected)) << c.name;
    // Byte 32 must still be NUL and byte 33 still '#'.
    EXPECT_EQ(std::string(out + 32, 2), std::string("\0#", 2)) << c.name << ": wrote past 32";
  }
}

// A wrong key length prints one line, caption then text, on stderr. After that each export goes
// its own way: SSSE_Mac stops, SSSE_Encry carries on, and VSDC_MAC writes nothing.
TEST(KeyLengthBoxes, LineOnStderrThenTheGivenControlFlow) {
  const std::string key32 = "0123456789ABCDEFFEDCBA9876543210";
  const std::string random = "A1B2C3D4E5F60718";
  {
    testing::internal::CaptureStderr();
    // The 20-character key is neither 16 nor 32 characters. SSSE_Mac uses its own caption and
    // leaves four zero bytes, shown as "....".
    const std::string out = Written([&](char* o) {
      SSSE_Mac(o, "0123456789ABCDEF0123", "0011223344556677", random.c_str(), 8);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SSSE_MAC: 密钥长度错误\n");
    EXPECT_EQ(out, "....") << "SSSE_Mac leaves four zero bytes and nothing else";
  }
  {
    testing::internal::CaptureStderr();
    // SSSE_Encry reports under the library caption. It still encrypts, with the derivation block
    // A1B2C3D4 00000000 as its DES key.
    const std::string out = Written([&](char* o) {
      SSSE_Encry(o, "0123456789ABCDEF0123", "0011223344556677", random.c_str(), 8);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cardcrypt: 密钥长度错误\n");
    // It goes on under the bare derivation block.
    EXPECT_EQ(out,
              ToHex(oracle::Des(FromHex("A1B2C3D400000000"), FromHex("0011223344556677"), true)));
  }
  {
    testing::internal::CaptureStderr();
    // The 31-character key is one character short of the 32 that VSDC_MAC needs, so the first byte
    // of |out| stays '#'.
    const std::string out =
        Written([&](char* o) { VSDC_MAC("12345", key32.substr(0, 31).c_str(), o); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cardcrypt: ICC Key length less 16 bytes\n");
    EXPECT_EQ(out, "") << "VSDC_MAC leaves out untouched";
  }
  {
    testing::internal::CaptureStderr();
    // VSDC_MAC with 32 characters, SSSE_Mac with 32 and SSSE_Encry with 16 are all accepted
    // lengths, so none of them may print anything.
    Written([&](char* o) { VSDC_MAC("12345", key32.c_str(), o); });
    Written([&](char* o) { SSSE_Mac(o, key32.c_str(), "00", random.c_str(), 1); });
    Written([&](char* o) { SSSE_Encry(o, key32.substr(0, 16).c_str(), "00", random.c_str(), 1); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "good key lengths show nothing";
  }
}

}  // namespace
