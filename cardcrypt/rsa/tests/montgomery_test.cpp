// The Montgomery exponentiation against OpenSSL's BN_mod_exp, and the
// property that makes it fit for private exponents: the same work, in the
// same order, for every exponent of a given length.
#include "cardcrypt/rsa/montgomery.h"
#include "cardcrypt/rsa/montgomery_testing.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/rand.h>

#include <random>

#include "bn_oracle.h"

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

// Exponents of one length and very different bits (all ones, a single
// high bit, alternating, random) cost the same number of products and table
// reads, in the same order.
TEST(Montgomery, WorkDoesNotDependOnTheExponentsBits) {
  const Bn m = RandomBits(1024, true, true);
  const CBigNum mod = FromBn(m.get());
  const CBigNum base = FromBn(RandomBits(1000, false, false).get());
  std::vector<CBigNum> exponents;
  CBigNum ones, single, alternating;
  for (int i = 0; i < 1024; ++i) {
    ones.SetBit(i);
    if (i % 2 == 0) alternating.SetBit(i);
  }
  single.SetBit(1023);
  alternating.SetBit(1023);
  exponents = {ones, single, alternating, FromBn(RandomBits(1024, false, true).get())};
  MontgomeryTrace first;
  for (size_t i = 0; i < exponents.size(); ++i) {
    CBigNum out;
    ASSERT_TRUE(MontgomeryPowMod(base, exponents[i], mod, &out));
    const MontgomeryTrace trace = LastMontgomeryTrace();
    if (i == 0) {
      first = trace;
      // 205 windows of five squarings and one product, the table (the base
      // converted, then 30 products), and the conversion out.
      EXPECT_EQ(trace.multiplications, 205u * 6 + 1 + 30 + 1);
      EXPECT_EQ(trace.tableReads, 205u * 32);
      continue;
    }
    EXPECT_EQ(trace.multiplications, first.multiplications) << i;
    EXPECT_EQ(trace.tableReads, first.tableReads) << i;
    EXPECT_EQ(trace.sequenceHash, first.sequenceHash) << i;
  }
}

}  // namespace
}  // namespace cardcrypt
