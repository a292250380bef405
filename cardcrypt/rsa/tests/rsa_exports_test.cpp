// GenRSAKey, RSA_Encrypt, RSA_Decrypt and RSA_Sign through libcardcrypt, as
// a host calls them: keys from OpenSSL and from GenRSAKey, results checked
// with OpenSSL's BN and Python's pow, the argument rules, the limits, and two
// threads making keys at once.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cardcrypt.h"

namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

BN_CTX* Ctx() {
  thread_local BN_CTX* ctx = BN_CTX_new();
  return ctx;
}

Bn HexBn(const std::string& hex) {
  BIGNUM* b = nullptr;
  if (hex.empty()) return Bn(BN_new());
  BN_hex2bn(&b, hex.c_str());
  return Bn(b);
}

// What the exports print: upper case, no leading zeros, "" for zero.
std::string Printed(const BIGNUM* b) {
  if (BN_is_zero(b)) return "";
  char* s = BN_bn2hex(b);
  std::string out(s);
  OPENSSL_free(s);
  return out.erase(0, out.find_first_not_of('0'));  // BN pads to whole bytes
}

std::string RandomHexBelow(const BIGNUM* n) {
  Bn m(BN_new());
  BN_rand_range(m.get(), n);
  return Printed(m.get());
}

std::string Encrypt(const std::string& n, const std::string& e, const std::string& data) {
  std::vector<char> out(n.size() + 8, 0);
  RSA_Encrypt(n.c_str(), e.c_str(), data.c_str(), 0, out.data());
  return out.data();
}

std::string Decrypt(const std::string& n, const std::string& d, const std::string& data) {
  std::vector<char> out(n.size() + 8, 0);
  RSA_Decrypt(n.c_str(), d.c_str(), data.c_str(), 0, out.data());
  return out.data();
}

std::string PowModBn(const std::string& base, const std::string& exponent,
                     const std::string& modulus) {
  Bn r(BN_new());
  BN_mod_exp(r.get(), HexBn(base).get(), HexBn(exponent).get(), HexBn(modulus).get(), Ctx());
  return Printed(r.get());
}

struct Key {
  std::string n, e, d;
};

Key OpenSslKey(int bits, unsigned exponent) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* pkey = nullptr;
  EXPECT_EQ(1, EVP_PKEY_keygen_init(ctx));
  EXPECT_EQ(1, EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits));
  BIGNUM* e = BN_new();
  BN_set_word(e, exponent);
  EXPECT_EQ(1, EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e));
  BN_free(e);
  EXPECT_EQ(1, EVP_PKEY_generate(ctx, &pkey));
  Key key;
  for (auto [name, out] :
       {std::pair{OSSL_PKEY_PARAM_RSA_N, &key.n}, std::pair{OSSL_PKEY_PARAM_RSA_E, &key.e},
        std::pair{OSSL_PKEY_PARAM_RSA_D, &key.d}}) {
    BIGNUM* v = nullptr;
    EXPECT_EQ(1, EVP_PKEY_get_bn_param(pkey, name, &v));
    *out = Printed(v);
    BN_free(v);
  }
  EVP_PKEY_free(pkey);
  EVP_PKEY_CTX_free(ctx);
  return key;
}

Key GenKey(int bits, const char* exponent) {
  std::vector<char> n(800, 0), e(800, 0), d(800, 0);
  std::strcpy(e.data(), exponent);
  GenRSAKey(bits, n.data(), e.data(), d.data());
  return {n.data(), e.data(), d.data()};
}

// Round trips of random messages, each result also checked against BN.
void ExpectRoundTrips(const Key& key, int messages) {
  Bn n = HexBn(key.n);
  for (int i = 0; i < messages; ++i) {
    const std::string m = RandomHexBelow(n.get());
    const std::string c = Encrypt(key.n, key.e, m);
    ASSERT_EQ(PowModBn(m, key.e, key.n), c);
    ASSERT_EQ(m, Decrypt(key.n, key.d, c));
  }
}

TEST(RsaExports, RoundTripsWithOpenSslKeys) {
  for (auto [bits, e] : {std::pair{512, 3u}, std::pair{512, 65537u}, std::pair{1024, 65537u}}) {
    ExpectRoundTrips(OpenSslKey(bits, e), 3);
  }
}

// A random message below n out with e by RSA_Encrypt (checked against BN)
// and back with d by RSA_Sign, which reads exponents of any length.
void ExpectRoundTripThroughSign(const Key& key) {
  Bn n = HexBn(key.n);
  const std::string m = RandomHexBelow(n.get());
  const std::string c = Encrypt(key.n, key.e, m);
  ASSERT_EQ(PowModBn(m, key.e, key.n), c);
  Bn cbn = HexBn(c);
  std::vector<unsigned char> bytes(size_t(BN_num_bytes(cbn.get())));
  BN_bn2bin(cbn.get(), bytes.data());
  std::vector<char> out(key.n.size() + 1, 0);
  RSA_Sign(key.n.c_str(), key.d.c_str(), bytes.data(), int(bytes.size()), out.data());
  EXPECT_EQ(m, std::string(out.data()));
}

// The largest modulus, its private exponent of up to 383 digits read by
// RSA_Decrypt and, with FromHex, by RSA_Sign.
TEST(RsaExports, LargestModulusRoundTrips) {
  const Key key = OpenSslKey(1530, 65537);
  ExpectRoundTrips(key, 2);
  ExpectRoundTripThroughSign(key);
}

TEST(RsaExports, GenRSAKey1024GivesA256DigitModulusWithInverseExponents) {
  const Key key = GenKey(1024, "010001");
  EXPECT_EQ(256u, key.n.size());
  EXPECT_EQ("10001", key.e);
  EXPECT_EQ(1024, BN_num_bits(HexBn(key.n).get()));
  EXPECT_LT(BN_cmp(HexBn(key.d).get(), HexBn(key.n).get()), 0);
  ExpectRoundTrips(key, 3);
}

// The largest size through the export: a modulus of exactly 1530 bits (383
// digits, the text written and terminated in the buffer), and round trips:
// e by RSA_Encrypt, d (of far more than the 298 digits that RSA_Decrypt
// once cut its exponent text at) by RSA_Decrypt and by RSA_Sign, checked
// against BN.
TEST(RsaExports, GenRSAKey1530GivesTheLargestModulus) {
  const Key key = GenKey(1530, "010001");
  EXPECT_EQ(383u, key.n.size());
  EXPECT_EQ(1530, BN_num_bits(HexBn(key.n).get()));
  EXPECT_EQ("10001", key.e);
  EXPECT_LT(BN_cmp(HexBn(key.d).get(), HexBn(key.n).get()), 0);
  EXPECT_GT(key.d.size(), 298u);
  ExpectRoundTrips(key, 1);
  ExpectRoundTripThroughSign(key);
}

// The smallest sizes GenRSAKey makes: with e = 65537 two primes of 5 bits
// (29 and 31), with e = 3 of 6 bits (31 - 1 is a multiple of 3).
int MinKeyBits(const char* exponent) { return std::strcmp(exponent, "03") == 0 ? 12 : 10; }

// The digits of n for |bits|: primes of k = bits / 2 bits make n of 2k bits.
size_t ModulusDigits(int bits) { return size_t((bits / 2 * 2 + 3) / 4); }

// GenRSAKey into buffers of exactly the sizes the header promises, zeroed:
// n and d the modulus digits and a terminator, e its given text. Under
// AddressSanitizer a write one byte too many fails the test.
Key GenKeyExact(int bits, const char* exponent) {
  const size_t digits = ModulusDigits(bits);
  auto n = std::make_unique<char[]>(digits + 1), d = std::make_unique<char[]>(digits + 1),
       e = std::make_unique<char[]>(std::strlen(exponent) + 1);
  std::strcpy(e.get(), exponent);
  GenRSAKey(bits, n.get(), e.get(), d.get());
  return {std::string(n.get(), strnlen(n.get(), digits + 1)),
          std::string(e.get(), strnlen(e.get(), std::strlen(exponent) + 1)),
          std::string(d.get(), strnlen(d.get(), digits + 1))};
}

bool IsPrime(uint64_t v) {
  if (v < 2) return false;
  for (uint64_t f = 2; f * f <= v; ++f) {
    if (v % f == 0) return false;
  }
  return true;
}

// Small keys, many of each size: once a prime search walked past 2^k (a
// modulus of more digits than the buffer; certain below 10 bits, common up
// to 21) and p = q went through (a third of all keys at 10 to 13 bits, a key
// that inverts nothing). Each n must be the product of two distinct primes
// of k bits with both top bits set, found here by trial division; e * d = 1
// modulo (p - 1)(q - 1); and messages come back through RSA_Encrypt and
// RSA_Decrypt (n padded to the ten characters they ask for).
TEST(RsaExports, GenRSAKeySmallSizesGiveDistinctPrimesOfTheirBits) {
  constexpr int kKeysPerSize = 200;
  for (const char* exponent : {"03", "010001"}) {
    for (int bits = MinKeyBits(exponent); bits <= 21; ++bits) {
      const int k = bits / 2;
      for (int trial = 0; trial < kKeysPerSize; ++trial) {
        const Key key = GenKeyExact(bits, exponent);
        ASSERT_EQ(ModulusDigits(bits), key.n.size()) << bits << " bits: n=" << key.n;
        const uint64_t n = std::stoull(key.n, nullptr, 16);
        const uint64_t e = std::stoull(key.e, nullptr, 16);
        const uint64_t d = std::stoull(key.d, nullptr, 16);
        uint64_t p = 3;
        while (p * p <= n && n % p != 0) p += 2;
        const uint64_t q = n / p;
        ASSERT_TRUE(n % p == 0 && IsPrime(p) && IsPrime(q)) << "n=" << key.n;
        ASSERT_NE(p, q) << bits << " bits: n=" << key.n;
        for (uint64_t prime : {p, q}) {
          ASSERT_EQ(3u, prime >> (k - 2)) << bits << " bits: n=" << key.n;
        }
        const uint64_t phi = (p - 1) * (q - 1);
        ASSERT_EQ(1u, (e % phi) * d % phi) << "n=" << key.n << " d=" << key.d;
        // The first key of each size with every message up to 200, the
        // others with two.
        const std::string padded_n = std::string(10, '0') + key.n;
        std::vector<uint64_t> messages = {2, n - 2};
        for (uint64_t m = 0; trial == 0 && m < 200; ++m) messages.push_back(m);
        for (uint64_t m : messages) {
          char text[24] = "";
          if (m) std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(m));
          const std::string c = Encrypt(padded_n, key.e, text);
          ASSERT_EQ(text, Decrypt(padded_n, key.d, c)) << "n=" << key.n << " m=" << m;
        }
      }
    }
  }
}

// The sizes above those, one key each, exact-size buffers: n of exactly 2k
// bits, and e and d inverse. Every size up to 256, where a prime search may
// still reach 2^k now and then; above it the odds fall with each bit while a
// key costs up to a second (half a minute under AddressSanitizer), so the
// larger sizes are the ones tested on their own (512, 1024, 1530).
TEST(RsaExports, GenRSAKeySizeRuleHoldsForEverySize) {
  std::vector<int> sizes;
  for (int bits = 22; bits <= 256; ++bits) sizes.push_back(bits);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int bits = sizes[i];
    const char* exponent = i % 2 ? "03" : "010001";
    const Key key = GenKeyExact(bits, exponent);
    ASSERT_EQ(ModulusDigits(bits), key.n.size()) << bits;
    ASSERT_EQ(bits / 2 * 2, BN_num_bits(HexBn(key.n).get())) << bits;
    Bn m(BN_new()), c(BN_new()), back(BN_new());
    BN_rand_range(m.get(), HexBn(key.n).get());
    BN_mod_exp(c.get(), m.get(), HexBn(key.e).get(), HexBn(key.n).get(), Ctx());
    BN_mod_exp(back.get(), c.get(), HexBn(key.d).get(), HexBn(key.n).get(), Ctx());
    ASSERT_EQ(0, BN_cmp(m.get(), back.get())) << bits << " n=" << key.n << " d=" << key.d;
  }
}

TEST(RsaExports, GenRSAKeyExponentTexts) {
  const struct {
    const char* given;
    const char* returned;
  } cases[] = {{"03", "3"}, {"010001", "10001"}, {"0300", "3"}, {"0100017", "10001"}};
  for (const auto& c : cases) {
    const Key key = GenKey(96, c.given);
    EXPECT_EQ(c.returned, key.e) << c.given;
    EXPECT_EQ(24u, key.n.size()) << c.given;
    ExpectRoundTrips(key, 2);
  }
  // An odd size: primes of (bits - 1) / 2 bits, a modulus of bits - 1.
  EXPECT_EQ(96, BN_num_bits(HexBn(GenKey(97, "03").n).get()));
}

TEST(RsaExports, GenRSAKeyRefusesOtherExponentsWithOneLineAndNoOutput) {
  for (const char* refused : {"3", "10001", "65537", "", "0", "0103", "01000"}) {
    char n[8] = "nnnnnnn", e[8] = {}, d[8] = "ddddddd";
    std::strcpy(e, refused);
    testing::internal::CaptureStderr();
    GenRSAKey(64, n, e, d);
    EXPECT_EQ("cardcrypt: Please set the RSA Public Key exponent(E) to '03' or '010001'\n",
              testing::internal::GetCapturedStderr())
        << refused;
    EXPECT_STREQ("nnnnnnn", n);
    EXPECT_STREQ(refused, e);
    EXPECT_STREQ("ddddddd", d);
  }
}

// Below the smallest sizes no two distinct primes of k bits exist whose
// p - 1 is prime to e; those sizes write nothing, as the ones too large.
TEST(RsaExports, GenRSAKeyOutsideItsSizesWritesNothing) {
  for (const char* exponent : {"03", "010001"}) {
    std::vector<int> refused = {-1024, -1, 0, 1, 3, 1531, 1532, 3060, 100000};
    for (int bits = 4; bits < MinKeyBits(exponent); ++bits) refused.push_back(bits);
    for (int bits : refused) {
      char n[8] = "nnnnnnn", e[8] = {}, d[8] = "ddddddd";
      std::strcpy(e, exponent);
      GenRSAKey(bits, n, e, d);
      EXPECT_STREQ("nnnnnnn", n) << bits << " " << exponent;
      EXPECT_STREQ(exponent, e) << bits;
      EXPECT_STREQ("ddddddd", d) << bits;
    }
  }
}

// The argument checks of the three exponentiations: a modulus of fewer than
// ten characters or an empty exponent leaves the result untouched.
TEST(RsaExports, ShortModulusAndEmptyExponentWriteNothing) {
  const unsigned char data[] = {0x12, 0x34};
  const struct {
    const char* modulus;
    const char* exponent;
  } cases[] = {{"123456789", "3"}, {"", "3"}, {"1234567891", ""}, {"C0FFEE", ""}};
  for (const auto& c : cases) {
    char out[16] = "untouched";
    RSA_Encrypt(c.modulus, c.exponent, "1234", 0, out);
    EXPECT_STREQ("untouched", out) << c.modulus << "/" << c.exponent;
    RSA_Decrypt(c.modulus, c.exponent, "1234", 0, out);
    EXPECT_STREQ("untouched", out);
    RSA_Sign(c.modulus, c.exponent, data, 2, out);
    EXPECT_STREQ("untouched", out);
  }
  char out[32] = {};
  RSA_Encrypt("1234567891", "3", "2", 0, out);  // ten characters are enough
  EXPECT_STREQ("8", out);
}

TEST(RsaExports, HexTextRules) {
  const std::string n = "D55D12E27DF3A5C1B";  // odd length: read as 0D55...
  const struct {
    const char* what;
    std::string exponent, data, expected;
  } cases[] = {
      {"exponent 10001 is 0x010001", "10001", "123456", PowModBn("123456", "10001", n)},
      {"odd data with implied 0", "3", "ABC", PowModBn("0ABC", "3", n)},
      {"lower-case digits", "3", "abcdef", PowModBn("ABCDEF", "3", n)},
      {"leading zero digits dropped", "1", "0000ABCD", "ABCD"},
      {"zero result is empty", "3", "00", ""},
      {"data equal to modulus", "3", "0" + n, ""},
      {"data above modulus reduced", "1", "1" + std::string(20, '0'),
       PowModBn("1" + std::string(20, '0'), "1", n)},
      {"exponent zero", "00", "1234", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Encrypt(n, c.exponent, c.data)) << c.what;
}

struct SignCase {
  const char* modulus;
  const char* exponent;
  const char* message_hex;
  int length;
  const char* result;
};

const SignCase kPythonPow[] = {
#include "rsa_pow_vectors.inc"
};

TEST(RsaExports, SignAgreesWithPythonPow) {
  for (const SignCase& c : kPythonPow) {
    std::vector<unsigned char> message(std::strlen(c.message_hex) / 2 + 1);
    for (size_t i = 0; i + 1 < message.size(); ++i) {
      message[i] = static_cast<unsigned char>(
          std::stoul(std::string(c.message_hex + 2 * i, 2), nullptr, 16));
    }
    std::vector<char> out(std::strlen(c.modulus) + 8, 'x');
    RSA_Sign(c.modulus, c.exponent, message.data(), c.length, out.data());
    EXPECT_STREQ(c.result, out.data())
        << c.modulus << " ^ " << c.exponent << " length " << c.length;
  }
}

// Every result is its text and one terminator, nothing more: buffers filled
// with a sentinel keep it in the byte after the terminator.
TEST(RsaExports, ResultsWriteTheTextAndOneTerminatorOnly) {
  constexpr char kSentinel = 'x';
  const Key key = OpenSslKey(512, 65537);
  const std::string m = "0123456789ABCDEF";
  const std::string c = PowModBn(m, key.e, key.n);
  const unsigned char bytes[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const struct {
    const char* what;
    std::string expected;
    std::function<void(char*)> call;
  } cases[] = {
      {"RSA_Encrypt", c,
       [&](char* out) { RSA_Encrypt(key.n.c_str(), key.e.c_str(), m.c_str(), 0, out); }},
      {"RSA_Decrypt", "123456789ABCDEF",
       [&](char* out) { RSA_Decrypt(key.n.c_str(), key.d.c_str(), c.c_str(), 0, out); }},
      {"RSA_Sign", c,
       [&](char* out) { RSA_Sign(key.n.c_str(), key.e.c_str(), bytes, sizeof bytes, out); }},
      {"zero result", "", [&](char* out) { RSA_Encrypt(key.n.c_str(), "3", "00", 0, out); }},
  };
  for (const auto& t : cases) {
    std::vector<char> out(key.n.size() + 16, kSentinel);
    t.call(out.data());
    const size_t length = t.expected.size();
    EXPECT_EQ(t.expected, std::string(out.data(), length)) << t.what;
    EXPECT_EQ('\0', out[length]) << t.what;
    EXPECT_EQ(kSentinel, out[length + 1]) << t.what;
  }

  // GenRSAKey: each of its three texts is terminated, and not written past.
  std::vector<char> n(400, kSentinel), e(400, kSentinel), d(400, kSentinel);
  std::strcpy(e.data(), "010001");
  GenRSAKey(128, n.data(), e.data(), d.data());
  for (auto [what, text] : {std::pair{"n", &n}, std::pair{"d", &d}}) {
    const size_t length = std::strlen(text->data());
    ASSERT_LT(length, 40u) << what;
    EXPECT_EQ(kSentinel, (*text)[length + 1]) << what;
  }
  EXPECT_EQ(32u, std::strlen(n.data()));
  // "10001" and its terminator over "010001": the given terminator stays.
  EXPECT_EQ(0, std::memcmp(e.data(), "10001\0\0x", 8));
}

// "0300" is read as 3 from its first two characters; the answer "3" and its
// terminator overwrite only the first two bytes of the given text.
TEST(RsaExports, GenRSAKeyWrites3OverTheFrontOf0300) {
  char e[12];
  std::memset(e, 'x', sizeof e);
  std::memcpy(e, "0300", 5);
  std::vector<char> n(64, 0), d(64, 0);
  GenRSAKey(96, n.data(), e, d.data());
  EXPECT_STREQ("3", e);
  EXPECT_EQ(0, std::memcmp(e + 2, "00\0xxxxxxx", 10));
  EXPECT_EQ(24u, std::strlen(n.data()));
}

// An odd-length modulus reads as though prefixed by '0', on RSA_Decrypt as
// on RSA_Encrypt: a 1020-bit key has a 255-digit modulus; round trips with
// it, and with the same modulus written with its leading '0', agree.
TEST(RsaExports, DecryptWithAnOddLengthModulus) {
  const Key key = OpenSslKey(1020, 65537);
  ASSERT_EQ(255u, key.n.size());
  Bn n = HexBn(key.n);
  for (int i = 0; i < 3; ++i) {
    const std::string m = RandomHexBelow(n.get());
    const std::string c = PowModBn(m, key.e, key.n);
    EXPECT_EQ(m, Decrypt(key.n, key.d, c));
    EXPECT_EQ(m, Decrypt("0" + key.n, key.d, c));
    EXPECT_EQ(PowModBn(c, key.d, key.n), Decrypt(key.n, key.d, c));
  }
}

// Empty data is the value zero: zero to any positive power is zero (the
// empty text, its terminator written), and to the power zero it is 1.
TEST(RsaExports, EmptyDataIsZero) {
  const Key key = OpenSslKey(512, 3);
  const struct {
    const char* exponent;
    const char* expected;
  } cases[] = {{"3", ""}, {"10001", ""}, {"00", "1"}, {"0", "1"}};
  for (const auto& c : cases) {
    for (auto fn : {RSA_Encrypt, RSA_Decrypt}) {
      char out[8];
      std::memset(out, 'x', sizeof out);
      fn(key.n.c_str(), c.exponent, "", 0, out);
      EXPECT_STREQ(c.expected, out) << c.exponent;
      EXPECT_EQ('x', out[std::strlen(c.expected) + 1]) << c.exponent;
    }
  }
}

// Data texts up to the 2050-character buffer give data^e mod n whole, for
// values far beyond what one number holds (765 digits): the data is reduced
// as it is read, never cut first. Odd lengths carry an implied leading '0'.
TEST(RsaExports, LongDataTextsGiveTheWholeValueModN) {
  const Key keys[] = {OpenSslKey(1024, 65537), OpenSslKey(1530, 3)};
  const size_t digits[] = {10, 764, 765, 766, 767, 800, 1000, 2049, 2050};
  std::mt19937 rng(37);
  for (const Key& key : keys) {
    for (size_t count : digits) {
      std::string data(count, '0');
      for (char& c : data) c = "0123456789ABCDEF"[rng() % 16];
      data[0] = "123456789ABCDEF"[rng() % 15];
      Bn value = HexBn(data);
      BN_nnmod(value.get(), value.get(), HexBn(key.n).get(), Ctx());
      const std::string reduced = Printed(value.get());
      const std::string want = PowModBn(reduced, key.e, key.n);
      EXPECT_EQ(want, Encrypt(key.n, key.e, data)) << count << " digits";
      // RSA_Decrypt is the same operation; with d it undoes the encryption
      // of the residue.
      EXPECT_EQ(reduced, Decrypt(key.n, key.d, want)) << count << " digits";
      std::string lower = data;
      for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(want, Decrypt(key.n, key.e, lower)) << count << " digits, lower case";
    }
  }
}

// RSA_Sign reads up to 32767 message bytes; they too are reduced as they
// are read (the Python vectors hold lengths of 383 bytes and more as well).
TEST(RsaExports, SignWithLongMessagesGivesTheWholeValueModN) {
  const Key key = OpenSslKey(1024, 65537);
  std::mt19937 rng(41);
  for (int length : {382, 383, 384, 500, 1025, 4000, 32767}) {
    std::vector<unsigned char> message(static_cast<size_t>(length));
    for (auto& b : message) b = static_cast<unsigned char>(rng());
    message[0] |= 0x80;
    Bn m(BN_bin2bn(message.data(), length, nullptr));
    BN_nnmod(m.get(), m.get(), HexBn(key.n).get(), Ctx());
    std::vector<char> out(key.n.size() + 1, 'x');
    RSA_Sign(key.n.c_str(), key.d.c_str(), message.data(), length, out.data());
    EXPECT_EQ(PowModBn(Printed(m.get()), key.d, key.n), std::string(out.data())) << length;
  }
}

// Texts beyond the buffers are cut, never written past (AddressSanitizer
// watches); the data's first 2050 characters count and results stay within
// the modulus.
TEST(RsaExports, OverlongTextsAreCut) {
  const std::string n = OpenSslKey(512, 3).n;
  std::mt19937 rng(31);
  std::string long_data(5000, '0'), long_exponent(4001, '0');
  for (char& c : long_data) c = "0123456789ABCDEF"[rng() % 16];
  for (char& c : long_exponent) c = "0123456789ABCDEF"[rng() % 16];
  std::vector<char> out(4096, 0);
  RSA_Encrypt(n.c_str(), long_exponent.c_str(), long_data.c_str(), 0, out.data());
  EXPECT_LE(std::strlen(out.data()), n.size());
  // The exponent is cut at 2050 digits (the odd text padded with one '0').
  const std::string cut_exponent = ("0" + long_exponent).substr(0, 2050);
  std::string first_bytes = long_data.substr(0, 2050);
  Bn data = HexBn(first_bytes);
  BN_nnmod(data.get(), data.get(), HexBn(n).get(), Ctx());
  EXPECT_EQ(PowModBn(Printed(data.get()), cut_exponent, n), std::string(out.data()));

  std::string long_modulus(6000, 'F');
  RSA_Encrypt(long_modulus.c_str(), "3", long_data.c_str(), 0, out.data());
  EXPECT_LE(std::strlen(out.data()), 765u);
  RSA_Sign(long_modulus.c_str(), long_exponent.c_str(),
           reinterpret_cast<const unsigned char*>(long_data.data()), 4000, out.data());
  EXPECT_LE(std::strlen(out.data()), 765u);
}

// Exponent texts as long as the other texts count whole, far beyond the 765
// digits a number holds: once they were cut at 298 digits, so a 1530-bit
// private exponent gave a wrong result. Leading zeros change nothing, and an
// odd length has its implied leading '0'.
TEST(RsaExports, LongExponentTextsCountWhole) {
  const Key key = OpenSslKey(512, 65537);
  Bn n = HexBn(key.n);
  const std::string m = RandomHexBelow(n.get());
  std::mt19937 rng(43);
  for (size_t count : {298, 299, 765, 766, 2049, 2050}) {
    std::string exponent(count, '0');
    for (char& c : exponent) c = "0123456789abcdef"[rng() % 16];
    exponent[0] = "123456789ABCDEF"[rng() % 15];
    const std::string want = PowModBn(m, exponent, key.n);
    EXPECT_EQ(want, Encrypt(key.n, exponent, m)) << count << " digits";
    EXPECT_EQ(want, Decrypt(key.n, exponent, m)) << count << " digits";
  }
  const std::string c = Encrypt(key.n, key.e, m);
  for (size_t width : {key.d.size() + 1, size_t(299), size_t(2049), size_t(2050)}) {
    const std::string padded_d = std::string(width - key.d.size(), '0') + key.d;
    EXPECT_EQ(m, Decrypt(key.n, padded_d, c)) << width << " characters";
  }
}

// A modulus of value zero reduces nothing: once the powers grew to 765
// digits, written into a buffer sized for the modulus text. It now writes
// nothing, as a modulus too short does. The buffers below have exactly
// the modulus text's length and a terminator.
TEST(RsaExports, ZeroModulusWritesNothing) {
  const unsigned char data[] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88};
  const std::string hex_zeros[] = {
      "0000000000",           std::string(300, '0'),
      std::string(2050, '0'), std::string(2050, '0') + "FF",  // cut at 2050 characters
      "GGGGGGGGGG",           "          "};                  // read as zero digits
  const std::string no_digits[] = {"0000000000", "GGGGGGGGGG", "----------", "zz zz zz zz",
                                   std::string(3000, '0')};
  auto untouched = [](const std::vector<char>& out) {
    for (char c : out) {
      if (c != 'x') return false;
    }
    return true;
  };
  for (const std::string& modulus : hex_zeros) {
    for (auto fn : {RSA_Encrypt, RSA_Decrypt}) {
      std::vector<char> out(modulus.size() + 1, 'x');
      fn(modulus.c_str(), "10001", "FFEEDDCCBBAA9988", 0, out.data());
      EXPECT_TRUE(untouched(out)) << modulus.size() << " characters: " << modulus.substr(0, 12);
    }
  }
  for (const std::string& modulus : no_digits) {
    std::vector<char> out(modulus.size() + 1, 'x');
    RSA_Sign(modulus.c_str(), "10001", data, sizeof data, out.data());
    EXPECT_TRUE(untouched(out)) << modulus.size() << " characters: " << modulus.substr(0, 12);
  }
}

// Modulo 1 every value is zero, the power zero too (once "1").
TEST(RsaExports, ModulusOneGivesZero) {
  const unsigned char data[] = {0x12, 0x34};
  for (const char* exponent : {"0", "00", "3", "10001"}) {
    char out[12];
    std::memset(out, 'x', sizeof out);
    RSA_Encrypt("0000000001", exponent, "1234", 0, out);
    EXPECT_STREQ("", out) << exponent;
    std::memset(out, 'x', sizeof out);
    RSA_Sign("0000000001", exponent, data, sizeof data, out);
    EXPECT_STREQ("", out) << exponent;
  }
}

// Key generation and exponentiation on two threads at once: each thread has
// its own numbers and generator, so both keys come out whole.
TEST(RsaExports, TwoThreadsMakeKeysAtOnce) {
  Key keys[2];
  std::string results[2];
  const Key fixed = OpenSslKey(512, 65537);
  const std::string m = "0123456789ABCDEF0123456789ABCDEF";
  auto work = [&](int t) {
    for (int round = 0; round < 2; ++round) {
      keys[t] = GenKey(256 + 64 * t, t ? "03" : "010001");
      results[t] = Encrypt(fixed.n, fixed.d, m);
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(256 + 64 * t, BN_num_bits(HexBn(keys[t].n).get()));
    ExpectRoundTrips(keys[t], 2);
    EXPECT_EQ(PowModBn(m, fixed.d, fixed.n), results[t]);
  }
  EXPECT_NE(keys[0].n, keys[1].n);
}

}  // namespace
