// Big-number division and Barrett reduction on any operands: the quotient
// and remainder must satisfy q * d + r = n with r < d, and Barrett's
// remainder must equal the long division's.
#include <cstdint>
#include <cstdlib>

#include "rsa/bignum.h"

using cardcrypt::CBigNum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 700) return 0;
  // The first byte splits the rest into dividend and divisor.
  const size_t split = 1 + data[0] % (size - 1);
  CBigNum n, d;
  n.FromBytes(data + 1, static_cast<int>(split - 1));
  d.FromBytes(data + split, static_cast<int>(size - split));
  if (d.IsZero()) return 0;

  CBigNum q, r;
  cardcrypt::DivMod(n, d, &q, &r);
  if (!(r < d)) std::abort();
  CBigNum back = q * d;
  back = back + r;
  if (back != n) std::abort();

  const int k = d.LimbCount();
  if (2 * k + 2 <= CBigNum::kMaxLimbs && n.LimbCount() <= 2 * k) {
    CBigNum power;
    power.SetBit(2 * k * CBigNum::kLimbBits);
    CBigNum mu = power / d;
    CBigNum x = n;
    cardcrypt::ReduceBarrett(&x, d, mu);
    if (x != r) std::abort();
  }
  return 0;
}
