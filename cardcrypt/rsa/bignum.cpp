#include "rsa/bignum.h"

#include <algorithm>
#include <cstring>

#include "rsa/result_slots.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

constexpr int kLimbs = CBigNum::kMaxLimbs;
constexpr int kBits = CBigNum::kLimbBits;
constexpr uint32_t kMask = CBigNum::kLimbMask;

// Room for a dividend of 255 limbs shifted left by up to 11 bits.
constexpr int kWorkLimbs = kLimbs + 2;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int LeadingZeroBits12(uint32_t limb) {
  int z = 0;
  for (uint32_t bit = 1u << (kBits - 1); bit && !(limb & bit); bit >>= 1) ++z;
  return z;
}

}  // namespace

CBigNum::CBigNum() { std::memset(words_, 0, sizeof words_); }

CBigNum::CBigNum(const CBigNum& other) { std::memcpy(words_, other.words_, sizeof words_); }

CBigNum::CBigNum(uint32_t v) : CBigNum() { FromUInt(v); }

CBigNum::~CBigNum() { platform::SecureZero(words_, sizeof words_); }

CBigNum& CBigNum::operator=(const CBigNum& other) {
  if (this != &other) std::memcpy(words_, other.words_, sizeof words_);
  return *this;
}

void CBigNum::Normalize() {
  int n = words_[0];
  while (n > 0 && words_[n] == 0) --n;
  words_[0] = uint16_t(n);
}

void CBigNum::FromUInt(uint32_t v) {
  int n = 0;
  while (v) {
    words_[++n] = uint16_t(v & kMask);
    v >>= kBits;
  }
  words_[0] = uint16_t(n);
}

void CBigNum::FromBytes(const uint8_t* bytes, int len) {
  int n = 0;
  uint32_t acc = 0;
  int acc_bits = 0;
  for (int i = len - 1; i >= 0 && n < kLimbs; --i) {
    acc |= uint32_t(bytes[i]) << acc_bits;
    acc_bits += 8;
    if (acc_bits >= kBits) {
      words_[++n] = uint16_t(acc & kMask);
      acc >>= kBits;
      acc_bits -= kBits;
    }
  }
  if (acc_bits > 0 && n < kLimbs) words_[++n] = uint16_t(acc);
  words_[0] = uint16_t(n);
  Normalize();
}

// Horner's rule on as many bytes at a time as m leaves room for: x < m
// before each step, so x·256^c + the next c bytes stays below 256^c·m, which
// fits when m has at most kMaxBits - 8c bits. All of a 128-byte text meets
// a 1024-bit m in one step, where a byte a step took a tenth of an RSA
// call. A modulus without room for one byte keeps the byte-wise steps, and
// their results where they overflow.
void CBigNum::FromBytesMod(const uint8_t* bytes, int len, const CBigNum& m) {
  if (m.IsZero()) {
    FromBytes(bytes, len);
    return;
  }
  const int chunk = (kMaxBits - m.BitLength()) / 8;
  CBigNum x;
  if (chunk < 1) {
    for (int i = 0; i < len; ++i) {
      x = x << 8;
      if (bytes[i] != 0) x = x + CBigNum(bytes[i]);
      x %= m;
    }
    *this = x;
    return;
  }
  CBigNum part;
  for (int i = 0; i < len; i += chunk) {
    const int c = len - i < chunk ? len - i : chunk;
    part.FromBytes(bytes + i, c);
    x = x << (8 * c);
    x = x + part;
    x %= m;
  }
  *this = x;
}

void CBigNum::FromHex(const char* text) {
  int n = 0;
  uint32_t limb = 0;
  int digits = 0;
  const size_t length = text ? std::strlen(text) : 0;
  for (size_t i = length; i-- > 0 && n < kLimbs;) {
    const int v = HexValue(text[i]);
    if (v < 0) continue;
    limb |= uint32_t(v) << (4 * digits);
    if (++digits == 3) {
      words_[++n] = uint16_t(limb);
      limb = 0;
      digits = 0;
    }
  }
  if (digits > 0 && n < kLimbs) words_[++n] = uint16_t(limb);
  words_[0] = uint16_t(n);
  Normalize();
}

namespace {
// ToHex's text, one per thread: a plain array, which a thread's end leaves
// alone (see result_slots.h); the exports wipe it with WipeHexText.
thread_local char t_hex_text[CBigNum::kMaxHexDigits + 1];
}  // namespace

void CBigNum::WipeHexText() { platform::SecureZero(t_hex_text, sizeof t_hex_text); }

const char* CBigNum::ToHex() const {
  static const char kDigits[] = "0123456789ABCDEF";
  char* const text = t_hex_text;
  int k = 0;
  for (int i = words_[0]; i >= 1; --i) {
    const uint32_t limb = words_[i];
    text[k++] = kDigits[(limb >> 8) & 15];
    text[k++] = kDigits[(limb >> 4) & 15];
    text[k++] = kDigits[limb & 15];
  }
  text[k] = '\0';
  int skip = 0;
  while (skip < k && text[skip] == '0') ++skip;
  std::memmove(text, text + skip, size_t(k - skip) + 1);
  return text;
}

int CBigNum::Compare(const CBigNum& other) const {
  if (words_[0] != other.words_[0]) return words_[0] < other.words_[0] ? -1 : 1;
  for (int i = words_[0]; i >= 1; --i) {
    if (words_[i] != other.words_[i]) return words_[i] < other.words_[i] ? -1 : 1;
  }
  return 0;
}

bool CBigNum::TestBit(int i) const {
  if (i < 0) return false;
  const int limb = i / kBits;
  if (limb >= words_[0]) return false;
  return (words_[limb + 1] >> (i % kBits)) & 1;
}

void CBigNum::SetBit(int i, bool on) {
  if (i < 0 || i >= kMaxBits) return;
  const int limb = i / kBits;
  const uint16_t bit = uint16_t(1u << (i % kBits));
  if (on) {
    for (int k = words_[0] + 1; k <= limb + 1; ++k) words_[k] = 0;
    if (limb >= words_[0]) words_[0] = uint16_t(limb + 1);
    words_[limb + 1] |= bit;
  } else if (limb < words_[0]) {
    words_[limb + 1] &= uint16_t(~bit);
    Normalize();
  }
}

int CBigNum::BitLength() const {
  const int n = words_[0];
  if (n == 0) return 0;
  return kBits * n - LeadingZeroBits12(words_[n]);
}

CBigNum& CBigNum::operator++() {
  int i = 1;
  for (; i <= words_[0]; ++i) {
    if (++words_[i] <= kMask) return *this;
    words_[i] = 0;
  }
  // Carry out of the top limb: a new limb, unless the number is full.
  if (i <= kLimbs) {
    words_[i] = 1;
    words_[0] = uint16_t(i);
  } else {
    Normalize();
  }
  return *this;
}

CBigNum& CBigNum::operator--() {
  if (words_[0] == 0) return *this;
  for (int i = 1; i <= words_[0]; ++i) {
    if (words_[i] != 0) {
      --words_[i];
      break;
    }
    words_[i] = uint16_t(kMask);
  }
  Normalize();
  return *this;
}

CBigNum& CBigNum::operator%=(const CBigNum& m) {
  CBigNum remainder;
  DivMod(*this, m, nullptr, &remainder);
  *this = remainder;
  return *this;
}

const CBigNum& operator+(const CBigNum& a, const CBigNum& b) {
  CBigNum sum;
  const int n = std::max(a.words_[0], b.words_[0]);
  uint32_t carry = 0;
  for (int i = 1; i <= n; ++i) {
    const uint32_t x = i <= a.words_[0] ? a.words_[i] : 0;
    const uint32_t y = i <= b.words_[0] ? b.words_[i] : 0;
    const uint32_t s = x + y + carry;
    sum.words_[i] = uint16_t(s & kMask);
    carry = s >> kBits;
  }
  int count = n;
  if (carry && count < kLimbs) sum.words_[++count] = uint16_t(carry);
  sum.words_[0] = uint16_t(count);
  sum.Normalize();
  return KeepInSlot(ResultSlot::kSum, sum);
}

const CBigNum& operator-(const CBigNum& a, const CBigNum& b) {
  CBigNum diff;
  if (a.Compare(b) > 0) {
    int borrow = 0;
    for (int i = 1; i <= a.words_[0]; ++i) {
      int v = int(a.words_[i]) - (i <= b.words_[0] ? int(b.words_[i]) : 0) - borrow;
      borrow = v < 0;
      if (borrow) v += int(CBigNum::kLimbBase);
      diff.words_[i] = uint16_t(v);
    }
    diff.words_[0] = a.words_[0];
    diff.Normalize();
  }
  return KeepInSlot(ResultSlot::kDifference, diff);
}

// Every limb product goes into the 32-bit sum of its column (see bignum.h
// for why a full column fits), then one pass carries from column to column.
// Summing row by row rather than column by column gives the same columns and
// lets the compiler vectorise the inner loop.
namespace {

void CarryColumns(const uint32_t* columns, int n, uint16_t* words) {
  uint32_t carry = 0;
  for (int k = 0; k < n; ++k) {
    const uint32_t acc = columns[k] + carry;
    words[k + 1] = uint16_t(acc & kMask);
    carry = acc >> kBits;
  }
  words[0] = uint16_t(n);
}

}  // namespace

const CBigNum& operator*(const CBigNum& a, const CBigNum& b) {
  CBigNum product;
  const int na = a.words_[0], nb = b.words_[0];
  if (na && nb) {
    const int n = std::min(na + nb, kLimbs);
    uint32_t columns[2 * kLimbs] = {};
    const uint16_t* y = b.words_ + 1;
    for (int i = 0; i < na && i < n; ++i) {
      const uint32_t x = a.words_[i + 1];
      const int m = std::min(nb, n - i);
      uint32_t* column = columns + i;
      for (int j = 0; j < m; ++j) column[j] += x * y[j];
    }
    CarryColumns(columns, n, product.words_);
    product.Normalize();
    platform::SecureZero(columns, sizeof(uint32_t) * size_t(n));
  }
  return KeepInSlot(ResultSlot::kProduct, product);
}

// Each cross product a[i]·a[j], i < j, is computed once and counted twice.
const CBigNum& CBigNum::Square() const {
  CBigNum square;
  const int na = words_[0];
  if (na) {
    const int n = std::min(2 * na, kLimbs);
    uint32_t columns[2 * kLimbs] = {};
    const uint16_t* y = words_ + 1;
    for (int i = 0; i < na; ++i) {
      const uint32_t x = y[i];
      const int m = std::min(na, n - i);
      uint32_t* column = columns + i;
      for (int j = i + 1; j < m; ++j) column[j] += x * y[j];
    }
    for (int k = 0; k < n; ++k) columns[k] *= 2;
    for (int i = 0; i < na && 2 * i < n; ++i) columns[2 * i] += uint32_t(y[i]) * y[i];
    CarryColumns(columns, n, square.words_);
    square.Normalize();
    platform::SecureZero(columns, sizeof(uint32_t) * size_t(n));
  }
  return KeepInSlot(ResultSlot::kSquare, square);
}

// Long division in base 4096 after shifting both operands so that the
// divisor's top limb has its high bit set. Each step estimates the next
// quotient digit from the top limbs of remainder and divisor, rounding the
// divisor up: the estimate is never too large, so the remainder never goes
// negative, and a step that falls short is simply repeated at the same
// position until the remainder's top limb is gone.
void DivMod(const CBigNum& a, const CBigNum& b, CBigNum* quotient, CBigNum* remainder) {
  if (b.words_[0] == 0 || a.Compare(b) < 0) {
    if (remainder) *remainder = a;
    if (quotient) quotient->FromUInt(0);
    return;
  }
  const int shift = kBits - 1 - (b.BitLength() - 1) % kBits;

  // Only the limbs in use are cleared and, at the end, wiped.
  uint32_t r[kWorkLimbs];
  uint32_t d[kWorkLimbs];
  uint32_t q[kWorkLimbs];
  int rn = a.words_[0];
  const int dn = b.words_[0];
  const size_t used = sizeof(uint32_t) * size_t(rn + 2);
  std::memset(r, 0, used);
  std::memset(d, 0, used);
  std::memset(q, 0, used);
  for (int i = 0; i < rn; ++i) {
    const uint32_t v = uint32_t(a.words_[i + 1]) << shift;
    r[i] |= v & kMask;
    r[i + 1] = v >> kBits;
  }
  if (r[rn]) ++rn;
  for (int i = 0; i < dn; ++i) {
    const uint32_t v = uint32_t(b.words_[i + 1]) << shift;
    d[i] |= v & kMask;
    d[i + 1] = v >> kBits;
  }
  // The estimate divides the remainder's top three limbs by the divisor's
  // top two plus one (two by one for a one-limb divisor): it falls short of
  // the true digit by at most a few, so a position rarely needs a second step.
  const uint64_t d_top =
      dn >= 2 ? (uint64_t(d[dn - 1]) << kBits | d[dn - 2]) + 1 : uint64_t(d[dn - 1]) + 1;

  while (rn > dn) {
    uint64_t t = uint64_t(r[rn - 1]) << kBits | r[rn - 2];
    if (dn >= 2) t = t << kBits | r[rn - 3];
    const uint32_t digit = uint32_t(t / d_top);
    const int at = rn - 1 - dn;
    if (digit) {
      // One signed carry for product and borrow: digit·d[i] < 2^26, so the
      // running value stays far inside 32 bits, and the arithmetic shift
      // floors it into the carry of the next limb.
      int32_t carry = 0;
      for (int i = 0; i < dn; ++i) {
        const int32_t v = int32_t(r[at + i]) - int32_t(digit * d[i]) + carry;
        r[at + i] = uint32_t(v) & kMask;
        carry = v >> kBits;
      }
      r[rn - 1] = uint32_t(int32_t(r[rn - 1]) + carry);
      q[at] += digit;
    }
    if (r[rn - 1] == 0) --rn;
  }

  // The remainder is below twice the divisor now: at most one subtraction.
  auto r_at_least_d = [&] {
    for (int i = dn - 1; i >= 0; --i) {
      if (r[i] != d[i]) return r[i] > d[i];
    }
    return true;
  };
  while (rn == dn && r_at_least_d()) {
    int borrow = 0;
    for (int i = 0; i < dn; ++i) {
      int v = int(r[i]) - int(d[i]) - borrow;
      borrow = v < 0;
      if (borrow) v += int(CBigNum::kLimbBase);
      r[i] = uint32_t(v);
    }
    ++q[0];
  }

  if (quotient) {
    CBigNum out;
    uint32_t carry = 0;
    int n = 0;
    const int limbs = std::min(int(a.words_[0]) + 1, kLimbs);
    for (int i = 0; i < limbs; ++i) {
      const uint32_t v = q[i] + carry;
      out.words_[i + 1] = uint16_t(v & kMask);
      carry = v >> kBits;
      if (out.words_[i + 1]) n = i + 1;
    }
    out.words_[0] = uint16_t(n);
    *quotient = out;
  }
  if (remainder) {
    CBigNum out;
    for (int i = 0; i < dn; ++i) {
      const uint32_t v = (r[i] >> shift) | ((r[i + 1] << (kBits - shift)) & kMask);
      out.words_[i + 1] = uint16_t(shift ? v : r[i]);
    }
    out.words_[0] = uint16_t(dn);
    out.Normalize();
    *remainder = out;
  }
  platform::SecureZero(r, used);
  platform::SecureZero(d, used);
  platform::SecureZero(q, used);
}

void ReduceBarrett(CBigNum* x, const CBigNum& m, const CBigNum& mu) {
  const int k = m.words_[0];
  const int nx = x->words_[0];
  if (nx < k) return;  // fewer limbs than m: already below it

  // q3 = floor(q1·mu / 4096^(k+1)) with q1 = floor(x / 4096^(k-1)). The
  // columns below k - 1 are left out: together they are worth less than one
  // unit of 4096^(k+1), so q3 comes out at most one too small.
  const uint16_t* q1 = x->words_ + k;  // limbs k-1 .. nx-1 of x
  const int n1 = nx - k + 1;
  const uint16_t* u = mu.words_ + 1;
  const int nu = mu.words_[0];
  const int low = k - 1, top = n1 + nu;  // columns low .. top-1
  uint32_t columns[2 * kLimbs + 2];
  std::memset(columns + low, 0, sizeof(uint32_t) * size_t(top - low + 1));
  for (int i = 0; i < n1; ++i) {
    const uint32_t a = q1[i];
    for (int j = std::max(0, low - i); j < nu; ++j) columns[i + j] += a * u[j];
  }
  uint16_t q3[kLimbs + 2];
  int n3 = 0;
  uint32_t carry = 0;
  for (int c = low; c < top; ++c) {
    const uint32_t acc = columns[c] + carry;
    if (c >= k + 1) q3[n3++] = uint16_t(acc & kMask);
    carry = acc >> kBits;
  }
  if (carry) q3[n3++] = uint16_t(carry);

  // r = x - q3·m is below 4m < 4096^(k+1), so it is exact modulo
  // 4096^(k+1): only the lowest k + 1 limbs of x and of q3·m are needed.
  const uint16_t* y = m.words_ + 1;
  std::memset(columns, 0, sizeof(uint32_t) * size_t(k + 1));
  for (int i = 0; i < n3 && i <= k; ++i) {
    const uint32_t a = q3[i];
    const int n = std::min(k, k + 1 - i);
    for (int j = 0; j < n; ++j) columns[i + j] += a * y[j];
  }
  CBigNum r;
  carry = 0;
  int32_t borrow = 0;
  for (int c = 0; c <= k; ++c) {
    const uint32_t acc = columns[c] + carry;
    carry = acc >> kBits;
    const int32_t v = int32_t(c < nx ? x->words_[c + 1] : 0) - int32_t(acc & kMask) + borrow;
    r.words_[c + 1] = uint16_t(uint32_t(v) & kMask);
    borrow = v >> kBits;
  }
  r.words_[0] = uint16_t(k + 1);
  r.Normalize();
  while (r.Compare(m) >= 0) r = r - m;
  *x = r;
  platform::SecureZero(columns, sizeof(uint32_t) * size_t(std::max(top, k) + 1));
  platform::SecureZero(q3, sizeof q3);
}

uint32_t CBigNum::ModWord(uint32_t d) const {
  if (d == 0) return 0;
  uint64_t r = 0;
  for (int i = words_[0]; i >= 1; --i) r = (r << kBits | words_[i]) % d;
  return uint32_t(r);
}

const CBigNum& operator/(const CBigNum& a, const CBigNum& b) {
  CBigNum quotient;
  DivMod(a, b, &quotient, nullptr);
  return KeepInSlot(ResultSlot::kQuotient, quotient);
}

const CBigNum& operator%(const CBigNum& a, const CBigNum& b) {
  CBigNum remainder;
  DivMod(a, b, nullptr, &remainder);
  return KeepInSlot(ResultSlot::kRemainder, remainder);
}

const CBigNum& operator<<(const CBigNum& a, int bits) {
  CBigNum out;
  if (bits < 0) bits = 0;
  const int limbs = bits / kBits, rest = bits % kBits;
  const int na = a.words_[0];
  int n = 0;
  uint32_t carry = 0;
  for (int i = 0; i < na && i + limbs < kLimbs; ++i) {
    const uint32_t v = (uint32_t(a.words_[i + 1]) << rest) | carry;
    out.words_[i + limbs + 1] = uint16_t(v & kMask);
    carry = v >> kBits;
    n = i + limbs + 1;
  }
  if (carry && n < kLimbs && n == na + limbs) out.words_[++n] = uint16_t(carry);
  out.words_[0] = uint16_t(n);
  out.Normalize();
  return KeepInSlot(ResultSlot::kShiftLeft, out);
}

const CBigNum& operator>>(const CBigNum& a, int bits) {
  CBigNum out;
  if (bits < 0) bits = 0;
  const int limbs = bits / kBits, rest = bits % kBits;
  const int n = a.words_[0] - limbs;
  for (int i = 0; i < n; ++i) {
    const uint32_t lo = a.words_[i + limbs + 1];
    const uint32_t hi = i + limbs + 1 < a.words_[0] ? a.words_[i + limbs + 2] : 0;
    out.words_[i + 1] = uint16_t(((lo >> rest) | (hi << (kBits - rest))) & kMask);
  }
  out.words_[0] = uint16_t(n > 0 ? n : 0);
  out.Normalize();
  return KeepInSlot(ResultSlot::kShiftRight, out);
}

}  // namespace cardcrypt
