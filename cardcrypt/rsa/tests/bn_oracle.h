// OpenSSL's BN as the oracle of the big-number tests: values move between
// CBigNum and BIGNUM limb by limb or byte by byte, never through the hex
// conversions under test.
#ifndef CARDCRYPT_RSA_TESTS_BN_ORACLE_H
#define CARDCRYPT_RSA_TESTS_BN_ORACLE_H

#include <openssl/bn.h>

#include <memory>
#include <string>
#include <vector>

#include "rsa/bignum.h"

namespace cardcrypt {
namespace testing_bn {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

inline Bn NewBn() { return Bn(BN_new()); }

inline BN_CTX* Ctx() {
  thread_local std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
  return ctx.get();
}

// The value of |x| from its limbs alone.
inline Bn ToBn(const CBigNum& x) {
  Bn r = NewBn();
  for (int i = x.LimbCount() - 1; i >= 0; --i) {
    BN_lshift(r.get(), r.get(), CBigNum::kLimbBits);
    BN_add_word(r.get(), x.Limb(i));
  }
  return r;
}

inline CBigNum FromBn(const BIGNUM* b) {
  std::vector<uint8_t> bytes(size_t(BN_num_bytes(b)) + 1);
  const int n = BN_bn2bin(b, bytes.data());
  CBigNum x;
  x.FromBytes(bytes.data(), n);
  return x;
}

inline Bn HexBn(const char* hex) {
  BIGNUM* b = nullptr;
  BN_hex2bn(&b, hex);
  return Bn(b ? b : BN_new());
}

// Upper-case digits without leading zeros; "0" for zero.
inline std::string BnHex(const BIGNUM* b) {
  if (BN_is_zero(b)) return "0";
  char* s = BN_bn2hex(b);
  std::string out(s);
  OPENSSL_free(s);
  return out.erase(0, out.find_first_not_of('0'));  // BN pads to whole bytes
}

inline bool SameValue(const BIGNUM* want, const CBigNum& got) {
  return BN_cmp(want, ToBn(got).get()) == 0;
}

}  // namespace testing_bn
}  // namespace cardcrypt

#endif
