// CPKI's algorithms and CRc4Rng against independent answers: OpenSSL's BN
// for modular exponentiation, gcd, inverses and primality; published RC4
// keystreams; known primes and Carmichael numbers for Miller-Rabin.
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rsa/bignum.h"
#include "rsa/pki.h"
#include "rsa/rc4_rng.h"
#include "bn_oracle.h"

namespace cardcrypt {
namespace {

using namespace testing_bn;

Bn RandomBn(int bits) {
  Bn r = NewBn();
  BN_rand(r.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
  return r;
}

// Published RC4 keystreams: RFC 6229 (key 0102030405, offset 0) and the
// classic "Key", "Wiki" and "Secret" examples (ciphertext XOR plaintext).
TEST(Rc4Rng, KnownKeystreams) {
  struct Case {
    std::string key;
    std::string plaintext;
    const char* ciphertext_hex;
  } cases[] = {
      {std::string("\x01\x02\x03\x04\x05"), std::string(16, '\0'),
       "B2396305F03DC027CCC3524A0A1118A8"},
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
  };
  for (const Case& c : cases) {
    CRc4Rng rng(reinterpret_cast<const uint8_t*>(c.key.data()), c.key.size());
    std::string out;
    char hex[3];
    for (char p : c.plaintext) {
      std::snprintf(hex, sizeof hex, "%02X", uint8_t(p) ^ rng.NextByte());
      out += hex;
    }
    EXPECT_EQ(c.ciphertext_hex, out) << c.key;
  }
}

TEST(Rc4Rng, ClockSeededGeneratorsDiffer) {
  // The seeding counter alone separates two generators seeded in one tick.
  CRc4Rng a, b;
  uint8_t x[32], y[32];
  a.Fill(x, sizeof x);
  b.Fill(y, sizeof y);
  EXPECT_NE(0, std::memcmp(x, y, sizeof x));
}

TEST(Pki, PowModAgreesWithBn) {
  CPKI pki;
  std::mt19937 rng(8);
  for (int trial = 0; trial < 40; ++trial) {
    const int bits = trial < 2 ? 1024 : int(16 + rng() % 500);
    Bn m = RandomBn(bits), b = RandomBn(int(1 + rng() % (bits + 40))),
       e = RandomBn(int(1 + rng() % bits));
    if (trial % 2) BN_set_bit(m.get(), 0);  // an odd modulus, as in RSA
    Bn want(BN_new());
    BN_mod_exp(want.get(), b.get(), e.get(), m.get(), Ctx());
    ASSERT_TRUE(
        SameValue(want.get(), pki.PowMod(FromBn(b.get()), FromBn(e.get()), FromBn(m.get()))))
        << "trial " << trial;
  }
  const CBigNum seven(7), hundred(100), zero;
  EXPECT_STREQ("1", pki.PowMod(seven, zero, hundred).ToHex());  // exponent 0 gives 1
  EXPECT_STREQ("31", pki.PowMod(seven, CBigNum(2), hundred).ToHex());
  EXPECT_STREQ("31", pki.PowMod(CBigNum(107), CBigNum(2), hundred).ToHex());  // base reduced
}

TEST(Pki, GcdAndInverseAgreeWithBn) {
  CPKI pki;
  EXPECT_STREQ("7", pki.InverseMod(CBigNum(3), CBigNum(20)).ToHex());
  EXPECT_STREQ("5", pki.InverseMod(CBigNum(3), CBigNum(7)).ToHex());
  EXPECT_STREQ("6", pki.Gcd(CBigNum(54), CBigNum(24)).ToHex());
  EXPECT_STREQ("6", pki.Gcd(CBigNum(24), CBigNum(54)).ToHex());
  EXPECT_STREQ("18", pki.Gcd(CBigNum(24), CBigNum(0)).ToHex());
  std::mt19937 rng(9);
  for (int trial = 0; trial < 200; ++trial) {
    Bn a = RandomBn(int(1 + rng() % 1000)), m = RandomBn(int(2 + rng() % 1000));
    Bn want(BN_new());
    BN_gcd(want.get(), a.get(), m.get(), Ctx());
    ASSERT_TRUE(SameValue(want.get(), pki.Gcd(FromBn(a.get()), FromBn(m.get())))) << trial;
    if (BN_is_one(want.get()) && BN_cmp(m.get(), BN_value_one()) > 0) {
      BN_mod_inverse(want.get(), a.get(), m.get(), Ctx());
      ASSERT_TRUE(SameValue(want.get(), pki.InverseMod(FromBn(a.get()), FromBn(m.get())))) << trial;
    }
  }
  // The two exponents of key generation against a large even modulus.
  for (uint32_t e : {3u, 65537u}) {
    Bn phi = RandomBn(1024), want(BN_new()), ebn(BN_new());
    BN_clear_bit(phi.get(), 0);
    BN_set_word(ebn.get(), e);
    BN_gcd(want.get(), ebn.get(), phi.get(), Ctx());
    if (!BN_is_one(want.get())) continue;
    BN_mod_inverse(want.get(), ebn.get(), phi.get(), Ctx());
    EXPECT_TRUE(SameValue(want.get(), pki.InverseMod(CBigNum(e), FromBn(phi.get()))));
  }
}

TEST(Pki, MillerRabinPassesPrimesAndFailsComposites) {
  CPKI pki;
  auto all_rounds_pass = [&](const CBigNum& n) {
    for (int round = 0; round < kMillerRabinRounds; ++round) {
      if (!pki.MillerRabinRound(n)) return false;
    }
    return true;
  };
  for (int bits : {64, 128, 256, 512}) {
    Bn p(BN_new());
    ASSERT_EQ(1, BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(all_rounds_pass(FromBn(p.get()))) << BN_bn2hex(p.get());
  }
  // Carmichael numbers fool Fermat's test, not Miller-Rabin.
  for (uint32_t n : {561u, 1105u, 1729u, 2465u, 8911u, 41041u, 9u, 15u, 4097u}) {
    EXPECT_FALSE(all_rounds_pass(CBigNum(n))) << n;
  }
  Bn p(BN_new()), q(BN_new()), n(BN_new());
  BN_generate_prime_ex(p.get(), 128, 0, nullptr, nullptr, nullptr);
  BN_generate_prime_ex(q.get(), 128, 0, nullptr, nullptr, nullptr);
  BN_mul(n.get(), p.get(), q.get(), Ctx());
  EXPECT_FALSE(pki.MillerRabinRound(FromBn(n.get())));
}

// Small k many times over: a search that walks past 2^k starts again
// rather than return a prime of k + 1 bits.
TEST(Pki, GeneratePrimeHasKBitsAndTheTwoTopBits) {
  CPKI pki;
  std::vector<int> sizes = {32, 64, 128, 256};
  for (int k = 5; k <= 17; ++k) sizes.insert(sizes.end(), 100, k);
  for (int k : sizes) {
    const CBigNum p = pki.GeneratePrime(k);
    Bn want = ToBn(p);
    ASSERT_EQ(1, BN_check_prime(want.get(), Ctx(), nullptr)) << k;
    ASSERT_EQ(k, p.BitLength());
    ASSERT_TRUE(p.TestBit(k - 1) && p.TestBit(k - 2)) << k;
  }
}

TEST(Pki, RandomBelowStaysBelow) {
  CPKI pki;
  EXPECT_TRUE(pki.RandomBelow(CBigNum()).IsZero());
  EXPECT_TRUE(pki.RandomBelow(CBigNum(1)).IsZero());
  CBigNum bound;
  bound.FromHex("1000000000000000000000000000000000000000");  // 2^156
  CBigNum previous;
  int repeats = 0;
  for (int i = 0; i < 200; ++i) {
    const CBigNum r = pki.RandomBelow(bound);
    EXPECT_LT(r, bound);
    if (r == previous) ++repeats;
    previous = r;
  }
  EXPECT_LT(repeats, 2);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 700; ++i) ++seen[pki.RandomBelow(CBigNum(7)).Limb(0)];
  for (int count : seen) EXPECT_GT(count, 0);
}

struct Key {
  std::string n, e, d;
};

Key MakeKey(CPKI& pki, int bits, const char* exponent) {
  std::vector<char> n(800, 0), e(800, 0), d(800, 0);
  std::strcpy(e.data(), exponent);
  pki.GenerateKey(bits, n.data(), e.data(), d.data());
  return {n.data(), e.data(), d.data()};
}

// m^(e·d) = m mod n for random messages, checked with BN.
void ExpectInverseExponents(const Key& key) {
  Bn n = HexBn(key.n.c_str()), e = HexBn(key.e.c_str()), d = HexBn(key.d.c_str());
  for (int i = 0; i < 4; ++i) {
    Bn m(BN_new()), c(BN_new()), back(BN_new());
    BN_rand_range(m.get(), n.get());
    BN_mod_exp(c.get(), m.get(), e.get(), n.get(), Ctx());
    BN_mod_exp(back.get(), c.get(), d.get(), n.get(), Ctx());
    EXPECT_EQ(0, BN_cmp(m.get(), back.get())) << "n=" << key.n << " d=" << key.d;
  }
}

TEST(Pki, GenerateKeyGivesInverseExponents) {
  CPKI pki;
  const struct {
    int bits;
    const char* exponent;
    const char* e_out;
    int modulus_bits;
  } cases[] = {
      {64, "03", "3", 64},     {64, "010001", "10001", 64},   {65, "03", "3", 64},
      {128, "0300", "3", 128}, {255, "010001", "10001", 254}, {512, "03", "3", 512},
  };
  for (const auto& c : cases) {
    const Key key = MakeKey(pki, c.bits, c.exponent);
    EXPECT_EQ(c.e_out, key.e);
    EXPECT_EQ(c.modulus_bits, BN_num_bits(HexBn(key.n.c_str()).get())) << c.bits;
    EXPECT_NE('0', key.n[0]);
    EXPECT_NE('0', key.d[0]);
    ExpectInverseExponents(key);
  }
}

// The smallest sizes: 29 * 31 for e = 65537 (k = 5); for e = 3, k = 6 and
// 53 * 59, the only pair of distinct primes of 6 bits (top bits set) whose
// p - 1 is prime to 3.
TEST(Pki, GenerateKeyAtTheSmallestSizes) {
  CPKI pki;
  const struct {
    int bits;
    const char* exponent;
    const char* n;
  } cases[] = {{10, "010001", "383"}, {11, "010001", "383"}, {12, "03", "C37"}, {13, "03", "C37"}};
  for (const auto& c : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      const Key key = MakeKey(pki, c.bits, c.exponent);
      ASSERT_EQ(c.n, key.n) << c.bits;
      ExpectInverseExponents(key);
    }
  }
}

// A refused exponent: the message as one line on standard error, and no
// buffer touched. A size outside 10..1530 (12..1530 for e = 3): nothing
// written, nothing said.
TEST(Pki, GenerateKeyRefusals) {
  CPKI pki;
  const std::string message =
      "cardcrypt: Please set the RSA Public Key exponent(E) to '03' or '010001'\n";
  const struct {
    int bits;
    const char* exponent;
    bool says_message;
  } cases[] = {
      {64, "3", true},      {64, "10001", true},    {64, "65537", true},
      {64, "", true},       {64, "0", true},        {64, "01", true},
      {64, "01000", true},  {2, "3", true},         {3, "03", false},
      {0, "03", false},     {-1, "010001", false},  {1531, "03", false},
      {4, "010001", false}, {9, "010001", false},   {4, "03", false},
      {11, "03", false},    {INT_MAX, "03", false}, {INT_MIN, "010001", false},
  };
  for (const auto& c : cases) {
    char n[16], e[16], d[16];
    std::memset(n, 'n', sizeof n);
    std::memset(d, 'd', sizeof d);
    std::memset(e, 'e', sizeof e);
    std::strcpy(e, c.exponent);
    char e_before[16];
    std::memcpy(e_before, e, sizeof e);
    testing::internal::CaptureStderr();
    pki.GenerateKey(c.bits, n, e, d);
    EXPECT_EQ(c.says_message ? message : "", testing::internal::GetCapturedStderr())
        << c.bits << " " << c.exponent;
    for (char ch : n) ASSERT_EQ('n', ch) << c.bits << " " << c.exponent;
    for (char ch : d) ASSERT_EQ('d', ch) << c.bits << " " << c.exponent;
    EXPECT_EQ(0, std::memcmp(e, e_before, sizeof e)) << c.bits << " " << c.exponent;
  }
}

// No thread storage of the library has a destructor, so a thread's end
// wipes nothing: each operation behind an export wipes what it leaves in its
// thread's storage before it returns, on every way out. A result slot and
// ToHex's text, filled before the call, read as zero after it.
TEST(PkiThreadStorage, EachExportOperationWipesItsThreadsSlotsAndText) {
  CPKI pki;
  char out[64];
  const uint8_t data[] = {0x12, 0x34};
  const struct {
    const char* what;
    std::function<void()> run;
  } operations[] = {
      {"PowModHex", [&] { pki.PowModHex("C5A3D1B9E7F1", "03", "1234", out); }},
      {"PowModHex, short modulus", [&] { pki.PowModHex("07", "03", "02", out); }},
      {"SignBytes", [&] { pki.SignBytes("C5A3D1B9E7F1", "03", data, 2, out); }},
      {"GenerateKey",
       [&] {
         char n[32] = {}, e[16] = "03", d[32] = {};
         pki.GenerateKey(64, n, e, d);
       }},
      {"GenerateKey, refused exponent",
       [&] {
         char n[32] = {}, e[16] = "05", d[32] = {};
         testing::internal::CaptureStderr();
         pki.GenerateKey(64, n, e, d);
         testing::internal::GetCapturedStderr();
       }},
  };
  for (const auto& operation : operations) {
    const CBigNum a(0x123), b(0x456);
    const CBigNum& product = a * b;  // this thread's product slot
    const char* text = product.ToHex();
    ASSERT_STREQ("4EDC2", text);
    operation.run();
    EXPECT_TRUE(product.IsZero()) << operation.what;
    EXPECT_EQ('\0', text[0]) << operation.what;
  }
}

}  // namespace
}  // namespace cardcrypt
