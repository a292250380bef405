// CBigNum against OpenSSL's BN: conversions, comparison, + - x, Square,
// floor division, shifts and bits over random operands of mixed sizes, with
// operand shapes that stress carries, borrows and the division's digit
// estimate. The oracle reads our numbers limb by limb, not through our own
// conversions.
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <random>
#include <string>
#include <vector>

#include "rsa/bignum.h"
#include "bn_oracle.h"

namespace cardcrypt {
namespace {

using namespace testing_bn;

// Equal values, and |x| in normal form (no leading zero limb).
::testing::AssertionResult Same(const BIGNUM* want, const CBigNum& x) {
  if (x.LimbCount() > 0 && x.Limb(x.LimbCount() - 1) == 0) {
    return ::testing::AssertionFailure() << "leading zero limb in " << x.ToHex();
  }
  Bn got = ToBn(x);
  if (BN_cmp(want, got.get()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << BnHex(want) << "\n got " << BnHex(got.get());
}

// Operands of mixed shapes: random bits, all ones, a single bit, and a top
// limb of all ones or of a single low bit above random or zero limbs.
class Operands {
 public:
  explicit Operands(uint32_t seed) : rng_(seed) {}

  Bn Next(int max_bits) {
    Bn r = NewBn();
    const int bits = int(rng_() % uint32_t(max_bits + 1));
    switch (rng_() % 6) {
      case 0:  // all ones
        BN_set_word(r.get(), 0);
        if (bits) {
          BN_set_bit(r.get(), bits);
          BN_sub_word(r.get(), 1);
        }
        break;
      case 1:  // one bit
        BN_set_bit(r.get(), bits ? bits - 1 : 0);
        break;
      case 2: {  // top limb FFF or 001 over zero or random limbs
        const int limbs = bits / CBigNum::kLimbBits;
        if (rng_() % 2)
          BN_rand(r.get(), limbs * CBigNum::kLimbBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
        Bn top = NewBn();
        BN_set_word(top.get(), rng_() % 2 ? 0xFFF : 0x001);
        BN_lshift(top.get(), top.get(), limbs * CBigNum::kLimbBits);
        BN_add(r.get(), r.get(), top.get());
        break;
      }
      default:
        BN_rand(r.get(), bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
        break;
    }
    return r;
  }

  uint32_t Below(uint32_t n) { return rng_() % n; }

 private:
  std::mt19937 rng_;
};

TEST(BigNumConversions, Table) {
  struct Case {
    const char* what;
    CBigNum value;
    std::vector<uint16_t> limbs;  // least significant first
    const char* hex;
  };
  CBigNum from_hex_zeros, from_hex_junk, from_hex_empty, from_bytes, from_bytes_none;
  from_hex_zeros.FromHex("0000000ABC");
  from_hex_junk.FromHex(" 1-2x3\t4G ");  // only 1, 2, 3, 4 are digits
  from_hex_empty.FromHex("");
  const uint8_t bytes[] = {0x00, 0x00, 0x01, 0x02, 0x03, 0x04};
  from_bytes.FromBytes(bytes, sizeof bytes);
  from_bytes_none.FromBytes(bytes, -3);
  const Case cases[] = {
      {"FromUInt(0)", CBigNum(0u), {}, ""},
      {"FromUInt(1)", CBigNum(1u), {1}, "1"},
      {"FromUInt(0xFFF)", CBigNum(0xFFFu), {0xFFF}, "FFF"},
      {"FromUInt(0x1000)", CBigNum(0x1000u), {0x000, 0x001}, "1000"},
      {"FromUInt(0xFFFFFFFF)", CBigNum(0xFFFFFFFFu), {0xFFF, 0xFFF, 0x0FF}, "FFFFFFFF"},
      {"FromHex leading zeros", from_hex_zeros, {0xABC}, "ABC"},
      {"FromHex skips non-digits", from_hex_junk, {0x234, 0x001}, "1234"},
      {"FromHex empty", from_hex_empty, {}, ""},
      {"FromBytes big-endian", from_bytes, {0x304, 0x020, 0x001}, "1020304"},
      {"FromBytes negative length", from_bytes_none, {}, ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(int(c.limbs.size()), c.value.LimbCount()) << c.what;
    for (size_t i = 0; i < c.limbs.size(); ++i)
      EXPECT_EQ(c.limbs[i], c.value.Limb(int(i))) << c.what;
    EXPECT_STREQ(c.hex, c.value.ToHex()) << c.what;
  }
  CBigNum lower;
  lower.FromHex("abcdef");
  EXPECT_STREQ("ABCDEF", lower.ToHex());
  EXPECT_EQ(24, lower.BitLength());
}

TEST(BigNumConversions, RandomBytesAndTextAgreeWithBn) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> bytes(rng() % 380);
    for (auto& b : bytes) b = uint8_t(rng());
    if (!bytes.empty() && trial % 3 == 0) bytes[0] = 0;  // a leading zero byte
    CBigNum x;
    x.FromBytes(bytes.data(), int(bytes.size()));
    Bn want(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
    ASSERT_TRUE(Same(want.get(), x)) << "trial " << trial;
    const std::string hex = BN_is_zero(want.get()) ? "" : BnHex(want.get());
    ASSERT_EQ(hex, x.ToHex());
    CBigNum back;
    back.FromHex(("000" + hex).c_str());
    ASSERT_TRUE(Same(want.get(), back));
    EXPECT_EQ(BN_num_bits(want.get()), x.BitLength());
  }
}

TEST(BigNumArithmetic, RandomMixedSizesAgreeWithBn) {
  Operands ops(1);
  for (int trial = 0; trial < 3000; ++trial) {
    // Factors stay within 1530 bits, so that no product is cut.
    Bn a = ops.Next(1530), b = ops.Next(trial % 4 == 0 ? 60 : 1530);
    const CBigNum x = FromBn(a.get()), y = FromBn(b.get());
    SCOPED_TRACE(testing::Message()
                 << "trial " << trial << " a=" << BnHex(a.get()) << " b=" << BnHex(b.get()));
    Bn want = NewBn(), rem = NewBn();

    BN_add(want.get(), a.get(), b.get());
    ASSERT_TRUE(Same(want.get(), x + y));
    if (BN_cmp(a.get(), b.get()) >= 0) {
      BN_sub(want.get(), a.get(), b.get());
    } else {
      BN_zero(want.get());  // b > a gives zero
    }
    ASSERT_TRUE(Same(want.get(), x - y));
    BN_mul(want.get(), a.get(), b.get(), Ctx());
    ASSERT_TRUE(Same(want.get(), x * y));
    BN_sqr(want.get(), a.get(), Ctx());
    ASSERT_TRUE(Same(want.get(), x.Square()));
    EXPECT_EQ(BN_cmp(a.get(), b.get()), x.Compare(y));
    EXPECT_EQ(BN_cmp(a.get(), b.get()) < 0, x < y);
    EXPECT_EQ(BN_cmp(a.get(), b.get()) == 0, x == y);

    if (BN_is_zero(b.get())) {
      ASSERT_TRUE((x / y).IsZero());
      ASSERT_TRUE(Same(a.get(), x % y));
    } else {
      BN_div(want.get(), rem.get(), a.get(), b.get(), Ctx());
      ASSERT_TRUE(Same(want.get(), x / y));
      ASSERT_TRUE(Same(rem.get(), x % y));
      CBigNum in_place = x;
      in_place %= y;
      ASSERT_TRUE(Same(rem.get(), in_place));
    }
  }
}

// Dividends just below and at multiples of the divisor, quotient limbs of
// FFF, divisors whose top limb is 001 (the largest normalising shift) or
// FFF, and divisors of one limb: where a digit estimate is most often off.
TEST(BigNumArithmetic, DivisionAtTheEdgesOfTheDigitEstimate) {
  Operands ops(2);
  int checked = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    Bn d = ops.Next(trial % 5 == 0 ? 12 : 1400);
    if (BN_is_zero(d.get())) continue;
    Bn q = ops.Next(1530 - BN_num_bits(d.get()) > 0 ? 1530 - BN_num_bits(d.get()) : 1);
    Bn r = NewBn();
    switch (trial % 3) {
      case 0:
        BN_sub(r.get(), d.get(), BN_value_one());
        break;  // r = d - 1
      case 1:
        BN_zero(r.get());
        break;  // exact multiple
      default:
        BN_rand_range(r.get(), d.get());
        break;
    }
    Bn a = NewBn();
    BN_mul(a.get(), q.get(), d.get(), Ctx());
    BN_add(a.get(), a.get(), r.get());
    if (BN_num_bits(a.get()) > CBigNum::kMaxBits) continue;
    const CBigNum x = FromBn(a.get()), y = FromBn(d.get());
    SCOPED_TRACE(testing::Message() << "a=" << BnHex(a.get()) << " d=" << BnHex(d.get()));
    ASSERT_TRUE(Same(q.get(), x / y));
    ASSERT_TRUE(Same(r.get(), x % y));
    // The invariant itself: quotient x divisor + remainder = dividend.
    const CBigNum quotient = x / y;
    const CBigNum product = quotient * y;
    ASSERT_TRUE(Same(a.get(), product + (x % y)));
    ++checked;
  }
  EXPECT_GT(checked, 1500);
}

// Barrett's reduction against BN_mod for every x below 4096^(2k): random,
// the largest, multiples of m and their neighbours, over moduli whose top
// limb is small or large.
TEST(BigNumArithmetic, BarrettReductionAgreesWithBn) {
  Operands ops(12);
  int checked = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    Bn m = ops.Next(1500);
    if (BN_is_zero(m.get())) continue;
    const CBigNum mm = FromBn(m.get());
    const int k = mm.LimbCount();
    if (2 * k + 2 > CBigNum::kMaxLimbs) continue;
    Bn power = NewBn(), mu = NewBn(), x = NewBn(), want = NewBn();
    BN_set_bit(power.get(), 2 * k * CBigNum::kLimbBits);
    BN_div(mu.get(), nullptr, power.get(), m.get(), Ctx());
    switch (trial % 4) {
      case 0:
        BN_sub(x.get(), power.get(), BN_value_one());
        break;  // the largest x
      case 1:   // a multiple of m
        BN_rand_range(x.get(), m.get());
        BN_mul(x.get(), x.get(), m.get(), Ctx());
        break;
      case 2:  // one below a multiple
        BN_rand_range(x.get(), m.get());
        BN_mul(x.get(), x.get(), m.get(), Ctx());
        if (!BN_is_zero(x.get())) BN_sub(x.get(), x.get(), BN_value_one());
        break;
      default:
        BN_rand_range(x.get(), power.get());
        break;
    }
    CBigNum xx = FromBn(x.get());
    ReduceBarrett(&xx, mm, FromBn(mu.get()));
    BN_mod(want.get(), x.get(), m.get(), Ctx());
    ASSERT_TRUE(Same(want.get(), xx)) << "x=" << BnHex(x.get()) << " m=" << BnHex(m.get());
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

TEST(BigNumArithmetic, SmallCases) {
  const CBigNum zero, one(1), two(2), big(0xFFFFFFu);
  EXPECT_TRUE((one - two).IsZero());
  EXPECT_TRUE((big - big).IsZero());
  EXPECT_TRUE((zero - one).IsZero());
  EXPECT_STREQ("7FFFFF", (big / two).ToHex());
  EXPECT_STREQ("1", (big % two).ToHex());
  EXPECT_STREQ("", (one / two).ToHex());  // dividend below divisor
  EXPECT_STREQ("1", (one % two).ToHex());
  EXPECT_STREQ("FFFFFF", (big / one).ToHex());
  EXPECT_TRUE((big / zero).IsZero());  // a zero divisor: quotient 0, remainder the dividend
  EXPECT_STREQ("FFFFFF", (big % zero).ToHex());
  // 4096^3 - 1: the borrow runs through every limb and three limbs remain.
  CBigNum power;
  power.SetBit(36);
  const CBigNum below = power - one;
  EXPECT_EQ(3, below.LimbCount());
  EXPECT_STREQ("FFFFFFFFF", below.ToHex());
}

TEST(BigNumArithmetic, IncrementAndDecrementAcrossLimbs) {
  CBigNum x(0xFFFu);
  ++x;
  EXPECT_STREQ("1000", x.ToHex());
  --x;
  EXPECT_STREQ("FFF", x.ToHex());
  EXPECT_EQ(1, x.LimbCount());
  CBigNum y(0xFFFFFFu);
  ++y;
  EXPECT_STREQ("1000000", y.ToHex());
  --y;
  EXPECT_EQ(2, y.LimbCount());
  CBigNum one(1u);
  --one;
  EXPECT_TRUE(one.IsZero());
  --one;  // zero stays zero
  EXPECT_TRUE(one.IsZero());
}

TEST(BigNumShifts, AcrossLimbBoundariesAgreeWithBn) {
  Operands ops(4);
  for (int trial = 0; trial < 400; ++trial) {
    Bn a = ops.Next(1500);
    const CBigNum x = FromBn(a.get());
    for (int k : {0, 1, 11, 12, 13, 23, 24, 25, int(ops.Below(1500))}) {
      Bn want = NewBn();
      BN_lshift(want.get(), a.get(), k);
      ASSERT_TRUE(Same(want.get(), x << k)) << "<< " << k;
      BN_rshift(want.get(), a.get(), k);
      ASSERT_TRUE(Same(want.get(), x >> k)) << ">> " << k;
    }
  }
}

TEST(BigNumBits, TestSetAndLengthAgreeWithBn) {
  Operands ops(5);
  for (int trial = 0; trial < 200; ++trial) {
    Bn a = ops.Next(1000);
    CBigNum x = FromBn(a.get());
    EXPECT_EQ(BN_num_bits(a.get()), x.BitLength());
    for (int i = 0; i < 1100; i += 7) EXPECT_EQ(BN_is_bit_set(a.get(), i) != 0, x.TestBit(i)) << i;
    const int bit = int(ops.Below(1200));
    const bool on = ops.Below(2);
    if (on) {
      BN_set_bit(a.get(), bit);
    } else if (bit < BN_num_bits(a.get())) {
      BN_clear_bit(a.get(), bit);
    }
    x.SetBit(bit, on);
    ASSERT_TRUE(Same(a.get(), x)) << (on ? "set " : "clear ") << bit;
  }
  CBigNum top;
  top.SetBit(40);
  top.SetBit(40, false);  // clearing the only bit leaves no limbs
  EXPECT_EQ(0, top.LimbCount());
  EXPECT_FALSE(top.TestBit(-1));
}

// A result slot is the operation's own: the next call of the same operation
// (on the same thread) overwrites it, other operations leave it alone.
TEST(BigNumSlots, EachOperationOwnsOneSlot) {
  const CBigNum a(5), b(7), c(100);
  const CBigNum& sum = a + b;
  EXPECT_STREQ("C", sum.ToHex());
  const CBigNum& product = a * b;
  EXPECT_STREQ("C", sum.ToHex());
  EXPECT_STREQ("23", product.ToHex());
  const CBigNum& again = a + c;
  EXPECT_EQ(&sum, &again);
  EXPECT_STREQ("69", sum.ToHex());
  // An operand may be the slot itself.
  const CBigNum& chained = sum + sum;
  EXPECT_STREQ("D2", chained.ToHex());
}

// Bytes read modulo m: every byte counts, however many there are, for
// moduli up to the largest that leaves eight bits of room; a zero modulus
// reduces nothing and gives FromBytes.
TEST(BigNumConversions, FromBytesModAgreesWithBn) {
  const int modulus_bits[] = {1, 12, 13, 100, 1024, 1530, CBigNum::kMaxBits - 8};
  const int lengths[] = {0, 1, 2, 381, 382, 383, 600, 1025, 4000};
  std::mt19937 rng(43);
  for (int bits : modulus_bits) {
    Bn m = NewBn();
    BN_rand(m.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
    const CBigNum modulus = FromBn(m.get());
    for (int length : lengths) {
      std::vector<uint8_t> bytes(size_t(length) + 1);
      for (auto& b : bytes) b = uint8_t(rng());
      CBigNum x;
      x.FromBytesMod(bytes.data(), length, modulus);
      Bn want(BN_bin2bn(bytes.data(), length, nullptr));
      BN_nnmod(want.get(), want.get(), m.get(), Ctx());
      ASSERT_TRUE(Same(want.get(), x)) << bits << "-bit modulus, " << length << " bytes";
    }
  }
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04};
  CBigNum zero_modulus, plain, self(1000u);
  zero_modulus.FromBytesMod(bytes, sizeof bytes, CBigNum());
  plain.FromBytes(bytes, sizeof bytes);
  EXPECT_EQ(plain, zero_modulus);
  self.FromBytesMod(bytes, sizeof bytes, self);  // 0x01020304 mod 1000
  EXPECT_EQ(CBigNum(0x01020304u % 1000u), self);
  CBigNum none(5u);
  none.FromBytesMod(bytes, -1, CBigNum(7u));
  EXPECT_TRUE(none.IsZero());
}

// The reading takes as many bytes a step as the modulus leaves room for.
// With an all-ones modulus m of kMaxBits - 8c bits (room for exactly c
// bytes) and the text of m - 1 followed by 0xFF bytes, the step after m - 1
// makes m·256^c - 1, within 2^(8c) of what a number can hold: one byte
// more a step would cut it. Seven bits less leave room for c bytes still,
// not for c + 1.
TEST(BigNumConversions, FromBytesModFillsTheNumberToItsLimit) {
  for (int room : {1, 2, 3, 8, 47, 190, 381}) {
    for (int slack : {0, 7}) {
      const int bits = CBigNum::kMaxBits - 8 * room - slack;
      Bn m = NewBn();
      BN_set_bit(m.get(), bits);
      BN_sub_word(m.get(), 1);
      Bn below(BN_dup(m.get()));
      BN_sub_word(below.get(), 1);
      // m - 1 with leading zeros to whole steps, so that it ends a step.
      const int steps = (BN_num_bytes(below.get()) + room - 1) / room;
      for (int tail : {room, 2 * room + 1}) {
        std::vector<uint8_t> bytes(size_t(steps * room + tail), 0xFF);
        ASSERT_EQ(BN_bn2binpad(below.get(), bytes.data(), steps * room), steps * room);
        CBigNum x;
        x.FromBytesMod(bytes.data(), int(bytes.size()), FromBn(m.get()));
        Bn want(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
        BN_nnmod(want.get(), want.get(), m.get(), Ctx());
        ASSERT_TRUE(Same(want.get(), x)) << bits << "-bit modulus, " << bytes.size() << " bytes";
      }
    }
  }
}

// Values beyond 255 limbs keep their low 255 limbs; nothing is written past
// the number (AddressSanitizer watches the neighbours).
TEST(BigNumLimits, ValuesBeyondCapacityAreKeptModuloTheCapacity) {
  Bn modulus = NewBn();
  BN_set_bit(modulus.get(), CBigNum::kMaxBits);  // 2^3060
  std::mt19937 rng(6);

  std::string digits(1000, '0');
  for (char& c : digits) c = "0123456789ABCDEF"[rng() % 16];
  CBigNum from_text;
  from_text.FromHex(digits.c_str());
  BIGNUM* raw = nullptr;
  BN_hex2bn(&raw, digits.c_str());
  Bn want(raw);
  BN_mod(want.get(), want.get(), modulus.get(), Ctx());
  EXPECT_TRUE(Same(want.get(), from_text));

  std::vector<uint8_t> bytes(600);
  for (auto& b : bytes) b = uint8_t(rng());
  CBigNum from_bytes;
  from_bytes.FromBytes(bytes.data(), int(bytes.size()));
  Bn all(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
  BN_mod(want.get(), all.get(), modulus.get(), Ctx());
  EXPECT_TRUE(Same(want.get(), from_bytes));

  // A product, a square, a sum and a left shift that overflow.
  Bn a = NewBn(), b = NewBn();
  BN_rand(a.get(), 3000, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
  BN_rand(b.get(), 2000, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
  const CBigNum x = FromBn(a.get()), y = FromBn(b.get());
  BN_mul(want.get(), a.get(), b.get(), Ctx());
  BN_mod(want.get(), want.get(), modulus.get(), Ctx());
  EXPECT_TRUE(Same(want.get(), x * y));
  BN_sqr(want.get(), a.get(), Ctx());
  BN_mod(want.get(), want.get(), modulus.get(), Ctx());
  EXPECT_TRUE(Same(want.get(), x.Square()));
  BN_lshift(want.get(), a.get(), 500);
  BN_mod(want.get(), want.get(), modulus.get(), Ctx());
  EXPECT_TRUE(Same(want.get(), x << 500));
  Bn full = NewBn();
  BN_sub(full.get(), modulus.get(), BN_value_one());  // 255 limbs of FFF
  CBigNum top = FromBn(full.get());
  BN_add(want.get(), full.get(), full.get());
  BN_mod(want.get(), want.get(), modulus.get(), Ctx());
  EXPECT_TRUE(Same(want.get(), top + top));
  ++top;  // wraps to zero
  EXPECT_TRUE(top.IsZero());
  top.SetBit(CBigNum::kMaxBits);  // ignored
  EXPECT_TRUE(top.IsZero());
  // The largest dividend still divides exactly.
  const CBigNum largest = FromBn(full.get());
  const CBigNum divisor = FromBn(b.get());
  Bn q = NewBn(), r = NewBn();
  BN_div(q.get(), r.get(), full.get(), b.get(), Ctx());
  EXPECT_TRUE(Same(q.get(), largest / divisor));
  EXPECT_TRUE(Same(r.get(), largest % divisor));
}

}  // namespace
}  // namespace cardcrypt
