// SHA1, SHA1_byte and SHA1_Algo through libcardcrypt, as a host calls them:
// hex text and string forms, no terminator, odd lengths, messages beyond the
// work areas.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cardcrypt.h"
#include "test_support/hex.h"

namespace {

using test_support::Bytes;
using test_support::FromHex;
using test_support::RandomBytes;
using test_support::ToHex;

// The work areas through which the hex forms pass a long message: the
// lengths around them are where a piece could be lost or repeated.
constexpr size_t kWorkArea = 4096;      // SHA1
constexpr size_t kAlgoWorkArea = 2048;  // SHA1_Algo
constexpr char kSentinel = 0x5A;

std::string Evp(const uint8_t* data, size_t n) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(1, EVP_Digest(data, n, digest, &size, EVP_sha1(), nullptr));
  return ToHex(digest, size);
}

// Runs a hex export into a sentinel-filled buffer; checks that exactly 40
// characters were written.
std::string HexExport(void (*fn)(const char*, char*), const std::string& text) {
  char out[64];
  std::memset(out, kSentinel, sizeof out);
  fn(text.c_str(), out);
  EXPECT_EQ(kSentinel, out[40]) << "a terminator or more was written";
  return std::string(out, 40);
}

std::string ByteExport(const std::string& text) {
  unsigned char out[32];
  std::memset(out, kSentinel, sizeof out);
  SHA1_byte(text.c_str(), out);
  EXPECT_EQ(kSentinel, char(out[20])) << "more than 20 bytes were written";
  return ToHex(out, 20);
}

struct Vector {
  const char* message_hex;
  const char* digest_hex;
};

const Vector kHashlib[] = {
#include "sha1_hashlib_vectors.inc"
};

TEST(Sha1Exports, StandardsFirstExampleInEveryForm) {
  const std::string abc = "A9993E364706816ABA3E25717850C26C9CD0D89D";  // FIPS 180-1, A
  EXPECT_EQ(abc, HexExport(SHA1, "616263"));
  EXPECT_EQ(abc, HexExport(SHA1_Algo, "616263"));
  EXPECT_EQ(abc, ByteExport("abc"));
}

TEST(Sha1Exports, EmptyMessage) {
  const std::string empty = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
  EXPECT_EQ(empty, HexExport(SHA1, ""));
  EXPECT_EQ(empty, HexExport(SHA1_Algo, ""));
  EXPECT_EQ(empty, ByteExport(""));
}

TEST(Sha1Exports, HashlibVectorsInUpperAndLowerCase) {
  for (const Vector& v : kHashlib) {
    const std::string upper = v.message_hex;
    std::string lower = upper;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t n = upper.size() / 2;
    EXPECT_EQ(v.digest_hex, HexExport(SHA1, upper)) << "length " << n;
    EXPECT_EQ(v.digest_hex, HexExport(SHA1, lower)) << "length " << n;
    EXPECT_EQ(v.digest_hex, HexExport(SHA1_Algo, upper)) << "length " << n;
    EXPECT_EQ(v.digest_hex, HexExport(SHA1_Algo, lower)) << "length " << n;
  }
}

// Every length SHA1_Algo takes, both hex exports against OpenSSL.
TEST(Sha1Exports, BothHexFormsAgreeAtEveryLengthOfTheSmallerArea) {
  std::mt19937 rng(17);
  const Bytes m = RandomBytes(rng, kAlgoWorkArea);
  const std::string text = ToHex(m.data(), m.size());
  for (size_t n = 0; n <= kAlgoWorkArea; ++n) {
    const std::string want = Evp(m.data(), n);
    const std::string prefix = text.substr(0, 2 * n);
    ASSERT_EQ(want, HexExport(SHA1, prefix)) << "length " << n;
    ASSERT_EQ(want, HexExport(SHA1_Algo, prefix)) << "length " << n;
  }
}

TEST(Sha1Exports, StringFormHashesTheCharactersAsTheyAre) {
  std::mt19937 rng(19);
  for (size_t n : {size_t(1), size_t(55), size_t(56), size_t(64), size_t(1000), kWorkArea}) {
    std::string text(n, ' ');
    for (char& c : text) c = char(1 + rng() % 255);  // any byte but NUL
    EXPECT_EQ(Evp(reinterpret_cast<const uint8_t*>(text.data()), n), ByteExport(text)) << n;
  }
}

// An odd text converts with an implied leading '0' and hashes length / 2
// bytes: "6162636" is 06 16 26 36, of which 06 16 26 are hashed.
TEST(Sha1Exports, OddLengthDropsTheLastByteOfTheConversion) {
  const uint8_t hashed[] = {0x06, 0x16, 0x26};
  EXPECT_EQ(Evp(hashed, 3), HexExport(SHA1, "6162636"));
  EXPECT_EQ(Evp(hashed, 3), HexExport(SHA1_Algo, "6162636"));
  EXPECT_EQ(Evp(nullptr, 0), HexExport(SHA1, "6"));
}

// Characters that are not hex digits are read by the conversion's rule, not
// refused: a space, 'G' and 'g' are 0; any other character is its low nibble,
// after adding 9 when bit 0x10 is clear. The messages here are worked out by
// hand from that rule. The long case crosses both work areas.
TEST(Sha1Exports, NonHexCharactersFollowTheConversionRule) {
  const struct {
    std::string text;
    std::string message_hex;
  } cases[] = {
      {"GG", "00"},
      {"gg", "00"},
      {"  ", "00"},
      {"G1g2", "0102"},
      {"1 2 ", "1020"},
      {"Zz", "AA"},      // 0x5A, 0x7A: bit 0x10 set
      {"-./@", "6789"},  // 0x2D..0x2F and 0x40: bit 0x10 clear, plus 9
      {"x:", "8A"},
      {"hHiI", "1122"},
      {"G", ""},      // odd: nothing whole
      {"ZG1", "0A"},  // odd: 0Z then G1, of which 0Z is hashed
      {std::string(2 * 5000, 'z'), std::string(2 * 5000, 'A')},
  };
  for (const auto& c : cases) {
    const Bytes message = FromHex(c.message_hex);
    const std::string want = Evp(message.data(), message.size());
    EXPECT_EQ(want, HexExport(SHA1, c.text)) << c.text.substr(0, 16);
    EXPECT_EQ(want, HexExport(SHA1_Algo, c.text)) << c.text.substr(0, 16);
  }
}

// Messages longer than the work areas pass through them in pieces and are
// hashed whole, in both hex forms and in the string form; the two hex forms
// agree at every one of these lengths. Odd texts check that the pieces keep
// the implied leading '0' of the whole text's conversion.
TEST(Sha1Exports, LongMessagesAreHashedWhole) {
  const size_t lengths[] = {
      kAlgoWorkArea - 1, kAlgoWorkArea, kAlgoWorkArea + 1,  kWorkArea - 1, kWorkArea,
      kWorkArea + 1,     2 * kWorkArea, 2 * kWorkArea + 63, 10000,         3 * kWorkArea + 5};
  std::mt19937 rng(23);
  for (size_t n : lengths) {
    const Bytes m = RandomBytes(rng, n);
    const std::string text = ToHex(m.data(), m.size());
    const std::string want = Evp(m.data(), n);
    EXPECT_EQ(want, HexExport(SHA1, text)) << "length " << n;
    EXPECT_EQ(want, HexExport(SHA1_Algo, text)) << "length " << n;

    // One more character: the conversion is 0x0 then the characters in
    // pairs shifted by one, and its last byte is left out.
    const std::string odd = text + "7";
    Bytes shifted(n);
    shifted[0] = uint8_t(std::stoul(odd.substr(0, 1), nullptr, 16));
    for (size_t j = 1; j < n; ++j)
      shifted[j] = uint8_t(std::stoul(odd.substr(2 * j - 1, 2), nullptr, 16));
    const std::string want_odd = Evp(shifted.data(), n);
    EXPECT_EQ(want_odd, HexExport(SHA1, odd)) << "odd length " << odd.size();
    EXPECT_EQ(want_odd, HexExport(SHA1_Algo, odd)) << "odd length " << odd.size();

    std::string chars(n, ' ');
    for (char& c : chars) c = char(1 + rng() % 255);
    EXPECT_EQ(Evp(reinterpret_cast<const uint8_t*>(chars.data()), n), ByteExport(chars)) << n;
  }
}

// A megabyte, a size no caller's buffer of the old limits came near.
TEST(Sha1Exports, AMegabyteOfHexText) {
  const std::string text(2 * 1000000, '6');  // a million bytes 0x66 ('f')
  const Bytes m(1000000, 0x66);
  const std::string want = Evp(m.data(), m.size());
  EXPECT_EQ(want, HexExport(SHA1, text));
  EXPECT_EQ(want, HexExport(SHA1_Algo, text));
  EXPECT_EQ(want, ByteExport(std::string(1000000, 'f')));
}

}  // namespace
