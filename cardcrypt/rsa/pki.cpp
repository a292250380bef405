#include "rsa/pki.h"

#include <cstring>

#include "hex_text.h"
#include "library_caption.h"
#include "rsa/montgomery.h"
#include "rsa/rc4_rng.h"
#include "rsa/result_slots.h"
#include "platform/message_box.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

// RandomBelow draws at most this many bytes (enough for 3060 bits).
constexpr int kRandomBufferBytes = 1024;

// The odd primes below 1000, for sieving prime candidates.
constexpr int kSievePrimeBound = 1000;
struct SmallPrimes {
  uint16_t p[kSievePrimeBound / 2];
  int count;
};
constexpr SmallPrimes MakeSmallPrimes() {
  SmallPrimes out{};
  for (int n = 3; n < kSievePrimeBound; n += 2) {
    bool prime = true;
    for (int f = 3; f * f <= n; f += 2) prime = prime && n % f != 0;
    if (prime) out.p[out.count++] = uint16_t(n);
  }
  return out;
}
constexpr SmallPrimes kSmallPrimes = MakeSmallPrimes();

// True when odd |x| has a prime factor below 1000 other than itself.
// The residues of a candidate modulo the small primes, kept up to date as
// the candidate walks upwards by two, so that each step costs one addition
// a prime instead of a division of the whole number.
class SmallPrimeResidues {
 public:
  explicit SmallPrimeResidues(const CBigNum& x) {
    for (int i = 0; i < kSmallPrimes.count; ++i) r_[i] = x.ModWord(kSmallPrimes.p[i]);
  }

  // The residues tell much about the candidate, a prime to be.
  ~SmallPrimeResidues() { platform::SecureZero(r_, sizeof r_); }
  SmallPrimeResidues(const SmallPrimeResidues&) = delete;
  SmallPrimeResidues& operator=(const SmallPrimeResidues&) = delete;

  void AddTwo() {
    for (int i = 0; i < kSmallPrimes.count; ++i) {
      r_[i] += 2;
      if (r_[i] >= kSmallPrimes.p[i]) r_[i] -= kSmallPrimes.p[i];
    }
  }

  // Whether |x|, the candidate these residues belong to, has a small prime
  // factor other than itself.
  bool HasSmallFactor(const CBigNum& x) const {
    const bool tiny = x.BitLength() <= 10;
    const uint32_t value = tiny ? x.Limb(0) : 0;
    for (int i = 0; i < kSmallPrimes.count; ++i) {
      if (r_[i] == 0 && !(tiny && value == kSmallPrimes.p[i])) return true;
    }
    return false;
  }

 private:
  uint32_t r_[kSmallPrimes.count];
};

void CopyText(char* out, const char* text) { std::memcpy(out, text, std::strlen(text) + 1); }

// Held by each export's operation: when the call ends, on every way out, it
// wipes what the call left in its thread's storage (the result slots,
// ToHex's text, the random generator), which no thread's end wipes.
class ThreadStorageWipe {
 public:
  ThreadStorageWipe() = default;
  ~ThreadStorageWipe() {
    WipeResultSlots();
    CBigNum::WipeHexText();
    CRc4Rng::WipeThisThread();
  }
  ThreadStorageWipe(const ThreadStorageWipe&) = delete;
  ThreadStorageWipe& operator=(const ThreadStorageWipe&) = delete;
};

// The bytes of hex text |text| in |buffer| (kNumberBufferBytes), as a number.
// A longer text is cut at the buffer: only its first kNumberBufferBytes
// bytes, aligned as the whole text would be, are kept. With a |modulus| the
// value is reduced while it is read: a 2050-character text is far more than
// a number holds, and cutting it first would change the residue.
void NumberFromHexBytes(CBigNum* number, uint8_t* buffer, const char* text,
                        const CBigNum* modulus = nullptr) {
  const int length = TextLength(text);
  std::memset(buffer, 0, kNumberBufferBytes);
  HexToBytesBounded(buffer, kNumberBufferBytes, text, length);
  int bytes = (length + 1) / 2;
  if (bytes > kNumberBufferBytes) bytes = kNumberBufferBytes;
  if (modulus) {
    number->FromBytesMod(buffer, bytes, *modulus);
  } else {
    number->FromBytes(buffer, bytes);
  }
  platform::SecureZero(buffer, kNumberBufferBytes);
}

}  // namespace

const CBigNum& CPKI::RandomBelow(const CBigNum& x) {
  uint8_t buffer[kRandomBufferBytes];
  int length = ((x.BitLength() - 1) >> 3) + 1;
  if (length < 0) length = 0;
  if (length > kRandomBufferBytes) length = kRandomBufferBytes;
  CRc4Rng::ForThisThread().Fill(buffer, size_t(length));
  CBigNum r;
  r.FromBytes(buffer, length);
  platform::SecureZero(buffer, size_t(length));
  return KeepInSlot(ResultSlot::kRandomBelow, r % x);
}

namespace {

// x mod m for a fixed m by Barrett's reduction: a few partial products and
// at most a few subtractions instead of a long division, which makes an
// exponentiation several times faster. The remainder is the same exact
// value; inputs the method does not cover (x of more than 2k limbs, or a
// modulus so large that mu would not fit 255 limbs) take the long division.
class BarrettModulus {
 public:
  explicit BarrettModulus(const CBigNum& m) : m_(m), k_(m.LimbCount()) {
    usable_ = k_ >= 1 && 2 * k_ + 2 <= CBigNum::kMaxLimbs;
    if (usable_) {
      CBigNum power;  // 4096^(2k)
      power.SetBit(2 * k_ * CBigNum::kLimbBits);
      mu_ = power / m_;
    }
  }

  void Reduce(CBigNum* x) const {
    if (usable_ && x->LimbCount() <= 2 * k_) {
      ReduceBarrett(x, m_, mu_);
    } else {
      *x %= m_;
    }
  }

 private:
  CBigNum m_, mu_;
  int k_;
  bool usable_;
};

// Right to left: the base is squared once per exponent bit and multiplied
// into the result where the bit is set. The base is reduced first: squaring
// a base of more than 1530 bits (data above the modulus) would not fit a
// CBigNum, and the reduction changes no result. So is the starting 1, for a
// modulus of 1. A zero modulus would reduce nothing and let the powers grow
// to the full width of a number; it gives zero.
template <typename ExponentBit>
CBigNum PowModBits(CBigNum base, int bits, ExponentBit exponent_bit, const CBigNum& modulus) {
  if (modulus.IsZero()) return CBigNum();
  CBigNum result(1);
  result %= modulus;
  base %= modulus;
  const BarrettModulus reducer(modulus);
  for (int i = 0; i < bits; ++i) {
    if (exponent_bit(i)) {
      result = result * base;
      reducer.Reduce(&result);
    }
    base = base.Square();
    reducer.Reduce(&base);
  }
  return result;
}

}  // namespace

// Odd moduli, which every RSA modulus and prime candidate is, go through
// the Montgomery exponentiation, whose work does not depend on the
// exponent's bits; the rest (even, zero, past 1530 bits) keep the plain
// method.
const CBigNum& CPKI::PowMod(CBigNum base, CBigNum exponent, CBigNum modulus) {
  CBigNum result;
  if (!MontgomeryPowMod(base, exponent, modulus, &result)) {
    result = PowModBits(
        base, exponent.BitLength(), [&](int i) { return exponent.TestBit(i); }, modulus);
  }
  return KeepInSlot(ResultSlot::kPowMod, result);
}

// The exponent's bits are taken from its bytes as they stand, never through
// a CBigNum: a 2050-digit exponent has more bits than a number holds.
const CBigNum& CPKI::PowModBytes(CBigNum base, const uint8_t* exponent, int length,
                                 CBigNum modulus) {
  while (length > 0 && exponent[0] == 0) {
    ++exponent;
    --length;
  }
  if (length < 0) length = 0;
  CBigNum result;
  if (!MontgomeryPowMod(base, exponent, length, modulus, &result)) {
    result = PowModBits(
        base, 8 * length, [&](int i) { return (exponent[length - 1 - (i >> 3)] >> (i & 7)) & 1; },
        modulus);
  }
  return KeepInSlot(ResultSlot::kPowModBytes, result);
}

const CBigNum& CPKI::Gcd(CBigNum a, CBigNum b) {
  while (!b.IsZero()) {
    const CBigNum r = a % b;
    a = b;
    b = r;
  }
  return KeepInSlot(ResultSlot::kGcd, a);
}

// Extended Euclid on non-negative numbers: the coefficients alternate in
// sign, so only their magnitudes are kept, and |negative| says whether the
// final one must be taken from m.
const CBigNum& CPKI::InverseMod(CBigNum e, CBigNum m) {
  CBigNum x1(1), x0, a = e, b = m;
  bool negative = false;
  while (!b.IsZero()) {
    CBigNum q, r;
    DivMod(a, b, &q, &r);
    const CBigNum qx0 = q * x0;
    const CBigNum t = x1 + qx0;
    x1 = x0;
    x0 = t;
    a = b;
    b = r;
    if (!b.IsZero()) negative = !negative;
  }
  if (!negative) x1 = m - x1;
  return KeepInSlot(ResultSlot::kInverseMod, x1);
}

bool CPKI::MillerRabinRound(const CBigNum& n) {
  // n - 1 = d * 2^s with d odd; for odd n the lowest set bit above bit 0
  // gives s.
  const int bits = n.BitLength();
  int s = 1;
  while (s < bits && !n.TestBit(s)) ++s;
  if (s >= bits) return false;  // n is 1 (or even): not a candidate
  const CBigNum d = n >> s;
  CBigNum n_minus_1 = n;
  --n_minus_1;
  const CBigNum one(1);

  const CBigNum a = RandomBelow(n);
  CBigNum x = PowMod(a, d, n);
  if (x == one || x == n_minus_1) return true;
  for (int j = 0;;) {
    x = x.Square() % n;
    if (x == one) return false;
    if (++j >= s) return false;
    if (x == n_minus_1) return true;
  }
}

// Start below 2^(k-1), set the two top bits and bit 0, then walk the odd
// numbers upwards from start + 2 until one passes every round. A walk that
// reaches 2^k starts again from a new random start: the prime must keep its
// k bits, or the modulus outgrows the text the caller sized for it (for the
// smallest keys that walk is common). Candidates with a prime factor below
// 1000 are passed over without a round: a round would reject them too (all
// 25 pass a composite with odds below 4^-25), so the prime found is the
// same, at a fraction of the exponentiations.
const CBigNum& CPKI::GeneratePrime(int k) {
  for (;;) {
    CBigNum x;
    x.SetBit(k - 1);
    x = RandomBelow(x);
    x.SetBit(k - 1);
    x.SetBit(k - 2);
    x.SetBit(0);
    ++x;
    ++x;
    SmallPrimeResidues residues(x);
    for (; x.BitLength() == k; ++x, ++x, residues.AddTwo()) {
      if (residues.HasSmallFactor(x)) continue;
      int round = 0;
      while (round < kMillerRabinRounds && MillerRabinRound(x)) ++round;
      if (round == kMillerRabinRounds) {
        return KeepInSlot(ResultSlot::kPrime, x);
      }
    }
  }
}

void CPKI::GenerateKey(int bits, char* modulusOut, char* exponentInOut, char* privateExponentOut) {
  const ThreadStorageWipe wipe;
  // Plain locals: the secrets among them (the primes, phi, d) are wiped by
  // CBigNum's destructor on every way out.
  CBigNum e, p, q, n, phi, d;
  const char* given = exponentInOut ? exponentInOut : "";
  if (std::strncmp(given, kExponent3Text, std::strlen(kExponent3Text)) == 0) {
    e = 3;
  } else if (std::strncmp(given, kExponent65537Text, std::strlen(kExponent65537Text)) == 0) {
    e = 65537;
  } else {
    platform::ShowMessageBox(kExponentMessage, kLibraryCaption);
    return;
  }
  // Below the smallest size no two distinct primes fit the bits; above the
  // largest the products would not fit a number.
  const int min_bits = e == CBigNum(3) ? kMinKeyBits3 : kMinKeyBits65537;
  if (bits < min_bits || bits > kMaxKeyBits) return;

  const int k = bits / 2;
  const CBigNum one(1);
  do {
    p = GeneratePrime(k);
    // With p = q, phi is not (p - 1)(q - 1) of n = p^2 and d inverts nothing;
    // among small primes that draw is frequent.
    do {
      q = GeneratePrime(k);
    } while (q == p);
    n = p * q;
    --p;
    --q;
    phi = p * q;
  } while (Gcd(e, phi) != one);
  d = InverseMod(e, phi);

  CopyText(modulusOut, n.ToHex());
  CopyText(exponentInOut, e.ToHex());
  CopyText(privateExponentOut, d.ToHex());
}

void CPKI::PowModHex(const char* modulusHex, const char* exponentHex, const char* dataHex,
                     char* resultOut) {
  const ThreadStorageWipe wipe;
  if (TextLength(modulusHex) < kMinModulusChars || TextLength(exponentHex) < 1) return;

  // The numbers wipe themselves on destruction, and NumberFromHexBytes wipes
  // the buffer after each conversion. The exponent stays in bytes of its
  // own, as long as the other texts.
  CBigNum modulus, data;
  uint8_t buffer[kNumberBufferBytes];
  uint8_t exponent[kNumberBufferBytes] = {};
  NumberFromHexBytes(&modulus, buffer, modulusHex);
  // Nothing reduces modulo zero: the result would have no bound the caller
  // could size for.
  if (modulus.IsZero()) return;

  const int length = TextLength(exponentHex);
  HexToBytesBounded(exponent, kNumberBufferBytes, exponentHex, length);
  int exponent_bytes = (length + 1) / 2;
  if (exponent_bytes > kNumberBufferBytes) exponent_bytes = kNumberBufferBytes;
  NumberFromHexBytes(&data, buffer, dataHex, &modulus);

  CopyText(resultOut, PowModBytes(data, exponent, exponent_bytes, modulus).ToHex());
  platform::SecureZero(exponent, sizeof exponent);
}

void CPKI::SignBytes(const char* modulusHex, const char* exponentHex, const uint8_t* data,
                     int dataLength, char* resultOut) {
  const ThreadStorageWipe wipe;
  if (TextLength(modulusHex) < kMinModulusChars || TextLength(exponentHex) < 1) return;

  CBigNum modulus, exponent, message;  // wiped by their destructors
  modulus.FromHex(modulusHex);
  if (modulus.IsZero()) return;  // as in PowModHex
  exponent.FromHex(exponentHex);
  // The length has always been read as a 16-bit signed count; up to 32767
  // bytes, far more than a number holds, so they are reduced as they are read.
  message.FromBytesMod(data, int(int16_t(dataLength)), modulus);
  CopyText(resultOut, PowMod(message, exponent, modulus).ToHex());
}

}  // namespace cardcrypt
