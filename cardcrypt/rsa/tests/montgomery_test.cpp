// The Montgomery exponentiation against OpenSSL's BN_mod_exp, and the
// property that makes it fit for private exponents: the same work, in the
// same order, for every exponent of a given length.
#include "rsa/montgomery.h"
#include "rsa/montgomery_testing.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/rand.h>

#include <random>
#include <vector>

#include "bn_oracle.h"
#include "platform/cpu_features.h"

namespace cardcrypt {
namespace {

using testing_bn::Bn;
using testing_bn::BnHex;
using testing_bn::Ctx;
using testing_bn::FromBn;
using testing_bn::NewBn;
using testing_bn::ToBn;

Bn RandomBits(int bits, bool odd, bool top) {
  Bn b = NewBn();
  BN_rand(b.get(), bits, top ? BN_RAND_TOP_ONE : BN_RAND_TOP_ANY,
          odd ? BN_RAND_BOTTOM_ODD : BN_RAND_BOTTOM_ANY);
  return b;
}

std::string Expected(const BIGNUM* base, const BIGNUM* exponent, const BIGNUM* modulus) {
  Bn r = NewBn();
  BN_mod_exp(r.get(), base, exponent, modulus, Ctx());
  return BnHex(r.get());
}

std::string Hex(const CBigNum& x) { return BnHex(ToBn(x).get()); }

// Every modulus length from 2 to 1530 bits in steps that cross each word
// boundary, with bases above and below the modulus and exponents of every
// kind: zero, one, short, and as long as the modulus.
// Each case runs on the processor's fastest products and on the portable
// ones.
class MontgomeryPaths : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { MontgomeryPortableOnlyForTesting(GetParam()); }
  void TearDown() override { MontgomeryPortableOnlyForTesting(false); }
};

INSTANTIATE_TEST_SUITE_P(FastAndPortable, MontgomeryPaths, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param_info) {
                           return param_info.param ? "Portable" : "Fastest";
                         });

TEST_P(MontgomeryPaths, AgreesWithBnAtEverySize) {
  std::vector<int> sizes;
  for (int bits = 2; bits <= 200; ++bits) sizes.push_back(bits);
  for (int bits = 201; bits <= kMontgomeryMaxBits; bits += 37) sizes.push_back(bits);
  for (int bits : {511, 512, 513, 1023, 1024, 1025, 1529, 1530}) sizes.push_back(bits);
  for (int bits : sizes) {
    const Bn m = RandomBits(bits, /*odd=*/true, /*top=*/true);
    const CBigNum mod = FromBn(m.get());
    for (int trial = 0; trial < 3; ++trial) {
      const Bn base = RandomBits(bits + (trial == 1 ? 40 : -1 + (bits == 2)), false, false);
      const Bn exps[] = {RandomBits(1 + trial, false, false), RandomBits(bits, false, true)};
      for (const Bn& e : exps) {
        CBigNum out;
        ASSERT_TRUE(MontgomeryPowMod(FromBn(base.get()), FromBn(e.get()), mod, &out)) << bits;
        ASSERT_EQ(Hex(out), Expected(base.get(), e.get(), m.get())) << bits << " bits";
      }
    }
    CBigNum out;
    ASSERT_TRUE(MontgomeryPowMod(CBigNum(5), CBigNum(), mod, &out));
    EXPECT_EQ(Hex(out), "1") << "x^0";
  }
}

// The products the processor's instructions allow, at the sizes that have
// such products (moduli of 512, 1024 and 1536 bits rounded up to words),
// and the portable ones elsewhere and when the test asks for them.
MontgomeryProducts FastestProducts(int bits) {
  const int words = (bits + kMontgomeryWordBits - 1) / kMontgomeryWordBits;
  const int rounded = words * kMontgomeryWordBits;
  const bool common = rounded == 512 || rounded == 1024 || rounded == 1536;
  const platform::CpuFeatureSet& cpu = platform::CpuFeatures();
#if defined(__x86_64__) && defined(__GNUC__)
  if (common && cpu.bmi2 && cpu.adx) {
    return rounded == 512 ? MontgomeryProducts::kAdxInRegisters : MontgomeryProducts::kAdx;
  }
#elif defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
  // The SSE2 products are GCC's only; a Clang build takes the portable ones.
  if (common && cpu.sse2) return MontgomeryProducts::kSse2;
#endif
  (void)common;
  (void)cpu;
  return MontgomeryProducts::kPortable;
}

TEST_P(MontgomeryPaths, RunsTheProductsThisProcessorAllows) {
  for (int bits : {481, 512, 513, 993, 1024, 1025, 1500, 1530, 200}) {
    const Bn m = RandomBits(bits, /*odd=*/true, /*top=*/true);
    CBigNum out;
    ASSERT_TRUE(MontgomeryPowMod(CBigNum(3), CBigNum(65537), FromBn(m.get()), &out));
    const MontgomeryProducts expected =
        GetParam() ? MontgomeryProducts::kPortable : FastestProducts(bits);
    EXPECT_EQ(LastMontgomeryTrace().products, expected) << bits << " bits";
  }
}

// Moduli whose words are all ones or nearly all zeros, and bases just
// below them, keep every carry of the products busy.
TEST_P(MontgomeryPaths, AgreesWithBnOnExtremeWords) {
  for (int bits : {448, 512, 960, 1024, 1472, 1530}) {
    Bn ones = NewBn(), sparse = NewBn();
    BN_set_bit(ones.get(), bits);
    BN_sub_word(ones.get(), 1);  // 2^bits - 1
    BN_set_bit(sparse.get(), bits - 1);
    BN_add_word(sparse.get(), 1);  // 2^(bits-1) + 1
    for (const Bn* m : {&ones, &sparse}) {
      for (BN_ULONG below : {1, 2}) {
        Bn base(BN_dup(m->get()));
        BN_sub_word(base.get(), below);
        Bn e(BN_dup(m->get()));
        BN_sub_word(e.get(), 2);
        CBigNum out;
        ASSERT_TRUE(MontgomeryPowMod(FromBn(base.get()), FromBn(e.get()), FromBn(m->get()), &out));
        ASSERT_EQ(Hex(out), Expected(base.get(), e.get(), m->get())) << bits << " bits";
      }
    }
  }
}

// Moduli it does not take: even, 0, 1, and past the limit. The caller keeps
// another path for them.
TEST(Montgomery, RefusesWhatItCannotTake) {
  CBigNum out(77);
  for (const CBigNum& m : {CBigNum(), CBigNum(1), CBigNum(1000)}) {
    EXPECT_FALSE(MontgomeryPowMod(CBigNum(3), CBigNum(5), m, &out));
  }
  CBigNum big;
  big.SetBit(kMontgomeryMaxBits);
  big.SetBit(0);
  EXPECT_FALSE(MontgomeryPowMod(CBigNum(3), CBigNum(5), big, &out));
  EXPECT_EQ(Hex(out), "4D");
}

// Sets the product path for the rest of a scope, whatever ends it.
class ScopedPortableOnly {
 public:
  explicit ScopedPortableOnly(bool portable) { MontgomeryPortableOnlyForTesting(portable); }
  ~ScopedPortableOnly() { MontgomeryPortableOnlyForTesting(false); }
  ScopedPortableOnly(const ScopedPortableOnly&) = delete;
  ScopedPortableOnly& operator=(const ScopedPortableOnly&) = delete;
};

struct ExponentCase {
  const char* name;
  std::vector<uint8_t> bytes;  // big-endian
};

// Exponents of one byte length and very different bits (all ones, all
// zeros, a single high or low bit, alternating, random) cost the same
// products and table reads, in the same order, on each product path. The
// traces are compared with each other, not with a count worked out from
// the exponentiation's method, so that the test holds for any method that
// keeps the property. A shorter exponent must cost less, which shows that
// the trace counts the work at all. Every result is checked against
// BN_mod_exp too.
TEST(Montgomery, WorkDoesNotDependOnTheExponentsBits) {
  constexpr size_t kLength = 128;  // bytes, as long as the modulus
  const Bn m = RandomBits(1024, true, true);
  const CBigNum mod = FromBn(m.get());
  const Bn base = RandomBits(1000, false, false);
  std::vector<uint8_t> random(kLength);
  ASSERT_EQ(RAND_bytes(random.data(), int(kLength)), 1);
  std::vector<uint8_t> alternating(kLength, 0x55);
  alternating[0] = 0xd5;  // and the top bit
  std::vector<uint8_t> highBit(kLength, 0), lowBit(kLength, 0);
  highBit[0] = 0x80;
  lowBit[kLength - 1] = 0x01;
  const ExponentCase cases[] = {
      {"all ones", std::vector<uint8_t>(kLength, 0xff)},
      {"single high bit", highBit},
      {"alternating", alternating},
      {"random", random},
      {"all zeros", std::vector<uint8_t>(kLength, 0)},
      {"single low bit", lowBit},
  };
  const ExponentCase shorter = {"half as long", std::vector<uint8_t>(kLength / 2, 0xff)};

  auto run = [&](const ExponentCase& c) {
    CBigNum out;
    EXPECT_TRUE(
        MontgomeryPowMod(FromBn(base.get()), c.bytes.data(), int(c.bytes.size()), mod, &out));
    const MontgomeryTrace trace = LastMontgomeryTrace();
    Bn e(BN_bin2bn(c.bytes.data(), int(c.bytes.size()), nullptr));
    EXPECT_EQ(Hex(out), Expected(base.get(), e.get(), m.get())) << c.name;
    return trace;
  };

  auto expectSame = [](const MontgomeryTrace& trace, const MontgomeryTrace& first,
                       const char* name) {
    EXPECT_EQ(trace.multiplications, first.multiplications) << name;
    EXPECT_EQ(trace.tableReads, first.tableReads) << name;
    EXPECT_EQ(trace.sequenceHash, first.sequenceHash) << name;
  };

  for (bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable products" : "fastest products");
    ScopedPortableOnly path(portable);
    const MontgomeryTrace first = run(cases[0]);
    for (const ExponentCase& c : cases) expectSame(run(c), first, c.name);
    // The CBigNum overload takes as many bytes as the exponent's bit length
    // needs: 128 for any 1024-bit exponent.
    CBigNum out;
    ASSERT_TRUE(MontgomeryPowMod(FromBn(base.get()), FromBn(RandomBits(1024, false, true).get()),
                                 mod, &out));
    expectSame(LastMontgomeryTrace(), first, "CBigNum overload");

    const MontgomeryTrace less = run(shorter);
    EXPECT_LT(less.multiplications, first.multiplications);
    EXPECT_LT(less.tableReads, first.tableReads);
    EXPECT_NE(less.sequenceHash, first.sequenceHash);
  }
}

}  // namespace
}  // namespace cardcrypt
