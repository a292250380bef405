// The DES engine of CDes: the standard's published answers, OpenSSL as an
// oracle over random keys and blocks, and the hex-block operations.
#include "des/des_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "des_oracle.h"
#include "test_support/hex.h"

namespace cardcrypt {
namespace {

using oracle::Bytes;
using test_support::FromHex;
using test_support::RandomBytes;
using test_support::ToHex;

// Rows are compared as text, so key, plain and cipher are 16-character hex in the upper case that
// ToHex yields; name and source only label a failure through SCOPED_TRACE.
struct KnownAnswer {
  const char* name;
  const char* key;
  const char* plain;
  const char* cipher;
  const char* source;
};

// Every key here is 8 bytes, so each row tests single DES, and because each row is run in both
// directions it checks decryption against the same published pair.
const KnownAnswer kKnownAnswers[] = {
    {"now_is_t", "0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815",
     "FIPS 81, appendix B, ECB"},
    {"he_time", "0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9",
     "FIPS 81, appendix B, ECB"},
    {"for_all", "0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53",
     "FIPS 81, appendix B, ECB"},
    {"plaintext_bit_1", "0101010101010101", "8000000000000000", "95F8A5E5DD31D900",
     "NBS SP 500-20, variable plaintext"},
    {"plaintext_bit_2", "0101010101010101", "4000000000000000", "DD7F121CA5015619",
     "NBS SP 500-20, variable plaintext"},
    {"plaintext_bit_64", "0101010101010101", "0000000000000001", "166B40B44ABA4BD6",
     "NBS SP 500-20, variable plaintext"},
    {"key_bit_1", "8001010101010101", "0000000000000000", "95A8D72813DAA94D",
     "NBS SP 500-20, variable key"},
    {"key_bit_2", "4001010101010101", "0000000000000000", "0EEC1487DD8C26D5",
     "NBS SP 500-20, variable key"},
};

// The block is encrypted and then decrypted in one buffer, so the second check passes only if
// DecryptBlock inverts EncryptBlock under the same key.
TEST(CDesEngine, KnownAnswers) {
  for (const KnownAnswer& v : kKnownAnswers) {
    SCOPED_TRACE(std::string(v.name) + " (" + v.source + ")");
    const Bytes key = FromHex(v.key);
    Bytes block = FromHex(v.plain);
    // A new CDes for each row, so no key schedule loaded for the row before can carry over.
    CDes des;
    des.EncryptBlock(block.data(), key.data());
    EXPECT_EQ(ToHex(block), v.cipher);
    des.DecryptBlock(block.data(), key.data());
    EXPECT_EQ(ToHex(block), v.plain);
  }
}

// DES ignores the parity bits: keys that differ only in them agree.
TEST(CDesEngine, IgnoresParityBits) {
  // The keys differ only in the lowest bit of each byte: 01 against 00, 23 against 22, on up to EF
  // against EE, which are the bits DES treats as parity.
  const Bytes with_parity = FromHex("0123456789ABCDEF");
  const Bytes without = FromHex("0022446688AACCEE");
  Bytes a = FromHex("4E6F772069732074"), b = a;
  CDes des;
  des.EncryptBlock(a.data(), with_parity.data());
  des.EncryptBlock(b.data(), without.data());
  EXPECT_EQ(ToHex(a), ToHex(b));
}

// The fixed seed repeats the same 2000 keys and blocks on every run; the first 8 of the 16 key
// bytes are the single DES key, and all 16 are the two-key triple DES key given to oracle::Tdes.
TEST(CDesEngine, MatchesOpenSslOnRandomKeysAndBlocks) {
  std::mt19937 rng(46003);
  CDes des;
  for (int i = 0; i < 2000; ++i) {
    const Bytes key = RandomBytes(rng, 16);
    const Bytes plain = RandomBytes(rng, 8);
    const Bytes k1(key.begin(), key.begin() + 8);

    Bytes block = plain;
    des.EncryptBlock(block.data(), k1.data());
    // ASSERT ends the loop at the first mismatch, and the key is printed because the seed alone
    // does not say which iteration failed.
    ASSERT_EQ(ToHex(block), ToHex(oracle::Des(k1, plain, true))) << "key " << ToHex(key);
    block = plain;
    des.DecryptBlock(block.data(), k1.data());
    ASSERT_EQ(ToHex(block), ToHex(oracle::Des(k1, plain, false))) << "key " << ToHex(key);

    block = plain;
    des.TripleEncryptBlock(block.data(), key.data());
    ASSERT_EQ(ToHex(block), ToHex(oracle::Tdes(key, plain, true))) << "key " << ToHex(key);
    // block still holds the triple DES ciphertext here, so triple decryption is checked as the
    // inverse of triple encryption rather than against the oracle.
    des.TripleDecryptBlock(block.data(), key.data());
    ASSERT_EQ(ToHex(block), ToHex(plain)) << "key " << ToHex(key);
  }
}

// CryptBlock must give the same result whether input and output are separate buffers or the same
// one; going by the expected text, false as the third argument encrypts.
TEST(CDesEngine, CryptBlockInPlaceEqualsOutOfPlace) {
  const Bytes key = FromHex("133457799BBCDFF1");
  const Bytes plain = FromHex("0123456789ABCDEF");
  CDes des;
  // Bytes(plain) is a temporary copy, so plain stays unchanged for the out-of-place call below.
  des.EncryptBlock(Bytes(plain).data(), key.data());  // loads the key schedule
  Bytes out(8), in_place = plain;
  des.CryptBlock(plain.data(), out.data(), false);
  des.CryptBlock(in_place.data(), in_place.data(), false);
  EXPECT_EQ(ToHex(out), "85E813540F0AB405");  // the widely published worked example
  EXPECT_EQ(ToHex(in_place), ToHex(out));
}

// Key and text reach op as hex text, while block and key_bytes state separately which bytes the
// oracle sees, so each row records how a short, odd or long text becomes a block.
struct HexBlockCase {
  const char* name;
  void (CDes::*op)(char*, const char*);
  const char* key;
  const char* text;
  // The oracle: the block and key as bytes, and which cipher applies.
  const char* block;
  const char* key_bytes;
  enum { kDesEnc, kDesDec, kTdesEnc, kTdesDec } cipher;
  const char* tail;  // text characters expected behind the 16 result ones
};

// ABCD fills from the left as ABCD000000000000, ABC gains a leading zero as 0ABC000000000000, and
// in the 20-character row only the first 16 characters are converted while AABB stays as it was.
const HexBlockCase kHexBlockCases[] = {
    {"encrypt", &CDes::EncryptHexBlock, "0123456789ABCDEF", "4E6F772069732074", "4E6F772069732074",
     "0123456789ABCDEF", HexBlockCase::kDesEnc, ""},
    {"lower_case_in", &CDes::EncryptHexBlock, "0123456789abcdef", "4e6f772069732074",
     "4E6F772069732074", "0123456789ABCDEF", HexBlockCase::kDesEnc, ""},
    {"decrypt", &CDes::DecryptHexBlock, "0123456789ABCDEF", "3FA40E8A984D4815", "3FA40E8A984D4815",
     "0123456789ABCDEF", HexBlockCase::kDesDec, ""},
    {"short_text_fills_from_left", &CDes::EncryptHexBlock, "0123456789ABCDEF", "ABCD",
     "ABCD000000000000", "0123456789ABCDEF", HexBlockCase::kDesEnc, ""},
    {"odd_text_right_aligned", &CDes::EncryptHexBlock, "0123456789ABCDEF", "ABC",
     "0ABC000000000000", "0123456789ABCDEF", HexBlockCase::kDesEnc, ""},
    {"long_text_first_block", &CDes::EncryptHexBlock, "0123456789ABCDEF", "1122334455667788AABB",
     "1122334455667788", "0123456789ABCDEF", HexBlockCase::kDesEnc, "AABB"},
    {"triple_encrypt", &CDes::TripleEncryptHexBlock, "0123456789ABCDEFFEDCBA9876543210",
     "0011223344556677", "0011223344556677", "0123456789ABCDEFFEDCBA9876543210",
     HexBlockCase::kTdesEnc, ""},
    {"triple_decrypt", &CDes::TripleDecryptHexBlock, "0123456789ABCDEFFEDCBA9876543210",
     "0011223344556677", "0011223344556677", "0123456789ABCDEFFEDCBA9876543210",
     HexBlockCase::kTdesDec, ""},
    {"triple_short_key_zero_k2", &CDes::TripleEncryptHexBlock, "0123456789ABCDEF",
     "0011223344556677", "0011223344556677", "0123456789ABCDEF0000000000000000",
     HexBlockCase::kTdesEnc, ""},
};

TEST(CDesHexBlock, MatchesOpenSsl) {
  for (const HexBlockCase& c : kHexBlockCases) {
    SCOPED_TRACE(c.name);
    // Zeroed, so the copied text is terminated and std::string(text) below reads the result plus
    // whatever tail op leaves in place.
    char text[64] = {};
    std::strcpy(text, c.text);
    CDes des;
    (des.*c.op)(text, c.key);
    const Bytes block = FromHex(c.block), key = FromHex(c.key_bytes);
    Bytes expected;
    switch (c.cipher) {
      case HexBlockCase::kDesEnc:
        expected = oracle::Des(key, block, true);
        break;
      case HexBlockCase::kDesDec:
        expected = oracle::Des(key, block, false);
        break;
      case HexBlockCase::kTdesEnc:
        expected = oracle::Tdes(key, block, true);
        break;
      case HexBlockCase::kTdesDec:
        expected = oracle::Tdes(key, block, false);
        break;
    }
    // The 16 result characters must match the oracle and be followed by exactly the expected tail.
    EXPECT_EQ(std::string(text), ToHex(expected) + c.tail);
  }
}

}  // namespace
}  // namespace cardcrypt
