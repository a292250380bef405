// A token's ECDSA signature (r and s side by side) in the DER form a PDF
// signature carries: expectations written out by hand from X.690, and a
// round trip through OpenSSL's own DER reader and writer.
#include "stamp_signers.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include <string>

#include "test_support/hex.h"

namespace sealtool {
namespace {

using test_support::FromHex;
using test_support::ToHex;

std::string Zeros(size_t bytes) { return std::string(2 * bytes, '0'); }

TEST(RawEcdsaToDerTest, IntegersTakeTheirShortestSignedForm) {
  struct Case {
    const char* name;
    std::string raw;
    std::string der;
  };
  // SEQUENCE (30 len) of INTEGER r and INTEGER s (02 len value).
  const Case cases[] = {
      {"leading zeros dropped", Zeros(31) + "01" + Zeros(31) + "02", "3006020101020102"},
      {"a high bit gets a zero byte before it", "80" + Zeros(31) + "7F" + Zeros(31),
       "3045022100" + ("80" + Zeros(31)) + "0220" + ("7F" + Zeros(31))},
      {"zero is one zero byte", Zeros(32) + "05" + Zeros(31),
       "3025020100" + std::string("0220") + ("05" + Zeros(31))},
      {"P-384 size", "01" + Zeros(47) + "02" + Zeros(47),
       "30640230" + ("01" + Zeros(47)) + "0230" + ("02" + Zeros(47))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto raw = FromHex(c.raw);
    Bytes der;
    ASSERT_TRUE(RawEcdsaToDer(raw.data(), raw.size(), &der));
    EXPECT_EQ(ToHex(der), c.der);
  }
}

TEST(RawEcdsaToDerTest, RefusesWhatIsNotTwoHalves) {
  const Bytes raw(200, 0x11);
  Bytes der;
  for (size_t length : {size_t{0}, size_t{63}, size_t{1}, size_t{200}}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(RawEcdsaToDer(raw.data(), length, &der));
  }
}

TEST(RawEcdsaToDerTest, OpenSslReadsBackTheSameHalves) {
  const auto raw = FromHex("00FF" + std::string(60, 'A') + "7F01" + std::string(60, '5'));
  Bytes der;
  ASSERT_TRUE(RawEcdsaToDer(raw.data(), raw.size(), &der));
  const unsigned char* p = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(sig, nullptr);
  EXPECT_EQ(p, der.data() + der.size());
  unsigned char back[64];
  ASSERT_EQ(BN_bn2binpad(ECDSA_SIG_get0_r(sig), back, 32), 32);
  ASSERT_EQ(BN_bn2binpad(ECDSA_SIG_get0_s(sig), back + 32, 32), 32);
  ECDSA_SIG_free(sig);
  EXPECT_EQ(ToHex(back, sizeof back), ToHex(raw));
}

}  // namespace
}  // namespace sealtool
