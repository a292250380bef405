// CBigNum: a fixed-capacity unsigned integer of up to 255 limbs of 12 bits
// (3060 bits), held in 16-bit words, for the library's textbook RSA.
//
// 12-bit limbs keep every limb product (24 bits) and every column sum of a
// full-size product (255 products plus a carry) inside 32 bits, so the
// arithmetic needs no wider type and allocates nothing.
//
// The operations that yield a new number return a reference to a result slot
// of their own, one per operation and thread, overwritten by the next call of
// the same operation on the same thread. Copy a result out before calling the
// same operation again: in `a * b + c * d` both products are one slot.
// The slots live in thread storage that has no destructor (result_slots.h),
// so they keep their last values until wiped: the RSA exports wipe them,
// with ToHex's text, before they return.
//
// Values that do not fit 255 limbs are kept modulo 4096^255 (the limbs beyond
// are dropped), never written past the number. This arithmetic is not
// constant-time and may leak operands through timing.
#ifndef CARDCRYPT_RSA_BIGNUM_H
#define CARDCRYPT_RSA_BIGNUM_H

#include <cstdint>

namespace cardcrypt {

class CBigNum {
 public:
  static constexpr int kLimbBits = 12;
  static constexpr uint32_t kLimbBase = 1u << kLimbBits;
  static constexpr uint32_t kLimbMask = kLimbBase - 1;
  static constexpr int kMaxLimbs = 255;
  static constexpr int kMaxBits = kMaxLimbs * kLimbBits;
  // Digits of ToHex at most, three per limb; its text needs one more byte
  // for the terminator.
  static constexpr int kMaxHexDigits = 3 * kMaxLimbs;

  CBigNum();  // zero
  CBigNum(const CBigNum& other);
  explicit CBigNum(uint32_t v);
  ~CBigNum();  // wipes every word
  CBigNum& operator=(const CBigNum& other);
  CBigNum& operator=(uint32_t v) {
    FromUInt(v);
    return *this;
  }

  // FromUInt: |v| split into 12-bit limbs.
  void FromUInt(uint32_t v);
  // FromBytes: |len| bytes, big-endian; len <= 0 gives zero. Only the last
  // 255 limbs' worth of bytes count when there are more.
  void FromBytes(const uint8_t* bytes, int len);
  // FromBytesMod: the |len| big-endian bytes taken modulo |m|, for data
  // longer than a number can hold: the value is reduced as it is read, so
  // nothing of it is cut. Exact while |m| has at most kMaxBits - 8 bits; a
  // zero |m| reduces nothing and gives FromBytes. |m| may be *this.
  void FromBytesMod(const uint8_t* bytes, int len, const CBigNum& m);
  // FromHex: hex digits of either case read from the end of |text|; any
  // other character is skipped. Digits beyond 765 (from the end) are dropped.
  void FromHex(const char* text);
  // ToHex: upper-case digits without leading zeros; zero is "". The text
  // lives in a buffer of this thread, overwritten by the next ToHex.
  const char* ToHex() const;
  // Wipes this thread's ToHex text, once a secret has been copied out of it.
  static void WipeHexText();

  // Limb count of the normal form (no leading zero limbs) and limb i (0 is
  // the least significant), for callers that inspect the representation.
  int LimbCount() const { return words_[0]; }
  uint32_t Limb(int i) const { return i >= 0 && i < words_[0] ? words_[i + 1] : 0; }
  bool IsZero() const { return words_[0] == 0; }

  // -1, 0 or 1 as *this is below, equal to or above |other|.
  int Compare(const CBigNum& other) const;

  const CBigNum& Square() const;
  // In place: *this mod |m| (unchanged for a zero |m|).
  CBigNum& operator%=(const CBigNum& m);
  CBigNum& operator++();
  // Below zero stays zero.
  CBigNum& operator--();

  // TestBit: bit |i| (0 is the least significant); 0 beyond the number.
  bool TestBit(int i) const;
  // SetBit: sets or clears bit |i|, growing the number as needed; bits at or
  // above kMaxBits are ignored.
  void SetBit(int i, bool on = true);
  int BitLength() const;
  // The remainder of *this divided by |d| (0 for d = 0), without a result
  // slot: for sieving candidates by small primes.
  uint32_t ModWord(uint32_t d) const;

  friend const CBigNum& operator+(const CBigNum& a, const CBigNum& b);
  // a - b for a >= b, zero when b > a.
  friend const CBigNum& operator-(const CBigNum& a, const CBigNum& b);
  friend const CBigNum& operator*(const CBigNum& a, const CBigNum& b);
  // Floor quotient and remainder; a zero divisor gives quotient 0 and
  // remainder a.
  friend const CBigNum& operator/(const CBigNum& a, const CBigNum& b);
  friend const CBigNum& operator%(const CBigNum& a, const CBigNum& b);
  friend const CBigNum& operator<<(const CBigNum& a, int bits);
  friend const CBigNum& operator>>(const CBigNum& a, int bits);

 private:
  // Word 0 is the limb count, words 1..255 the limbs, least significant
  // first. Words above the count may hold stale values.
  uint16_t words_[kMaxLimbs + 1];

  void Normalize();
  friend void DivMod(const CBigNum& a, const CBigNum& b, CBigNum* quotient, CBigNum* remainder);
  friend void ReduceBarrett(CBigNum* x, const CBigNum& m, const CBigNum& mu);
};

// Quotient and remainder in one pass; either output may be null.
void DivMod(const CBigNum& a, const CBigNum& b, CBigNum* quotient, CBigNum* remainder);

// x := x mod m by Barrett's reduction (Handbook of Applied Cryptography,
// 14.42), for m of k limbs with 2k + 2 <= 255, mu = floor(4096^(2k) / m)
// and x below 4096^(2k). Only the partial products the method needs are
// formed: the upper columns of q1·mu and the lower k + 1 of q3·m.
void ReduceBarrett(CBigNum* x, const CBigNum& m, const CBigNum& mu);

inline bool operator==(const CBigNum& a, const CBigNum& b) { return a.Compare(b) == 0; }
inline bool operator!=(const CBigNum& a, const CBigNum& b) { return a.Compare(b) != 0; }
inline bool operator<(const CBigNum& a, const CBigNum& b) { return a.Compare(b) < 0; }
inline bool operator<=(const CBigNum& a, const CBigNum& b) { return a.Compare(b) <= 0; }
inline bool operator>(const CBigNum& a, const CBigNum& b) { return a.Compare(b) > 0; }
inline bool operator>=(const CBigNum& a, const CBigNum& b) { return a.Compare(b) >= 0; }

}  // namespace cardcrypt

#endif
