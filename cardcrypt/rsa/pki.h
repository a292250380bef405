// CPKI: the work object of the RSA and SHA-1 exports, and the algorithms of
// the library's textbook RSA (no padding, no hashing, no CRT): prime
// generation, Miller-Rabin, key generation, modular exponentiation, gcd and
// modular inverse over CBigNum.
//
// The arithmetic is not constant-time, and the random source (CRc4Rng) is
// keyed from the clock; keys made here are only as good as that.
//
// Working numbers live on the calling thread's stack and result slots are
// per thread, so the exports may run on any number of threads at once. Each
// export's operation (GenerateKey, PowModHex, SignBytes) wipes what it left
// in its thread's storage (result slots, ToHex's text, the thread's random
// generator) before it returns: a thread's end wipes nothing, since no
// thread storage of this library has a destructor.
#ifndef CARDCRYPT_RSA_PKI_H
#define CARDCRYPT_RSA_PKI_H

#include <cstdint>

#include "rsa/bignum.h"

namespace cardcrypt {

// GenRSAKey makes keys of up to 1530 bits: the product of two residues of a
// larger modulus would not fit a CBigNum. The smallest sizes are those with
// two distinct primes of k = bits / 2 bits, both top bits set, whose p - 1
// is prime to e: 29 and 31 for k = 5 with e = 65537; for e = 3, 31 - 1 is a
// multiple of 3, so k = 6 (53 and 59) is the first.
constexpr int kMinKeyBits65537 = 10;
constexpr int kMinKeyBits3 = 12;
constexpr int kMaxKeyBits = 1530;

// The exponent texts GenRSAKey accepts, compared by these prefixes.
constexpr char kExponent3Text[] = "03";
constexpr char kExponent65537Text[] = "010001";
constexpr char kExponentMessage[] = "Please set the RSA Public Key exponent(E) to '03' or '010001'";

// RSA_Encrypt/RSA_Decrypt refuse moduli of fewer characters.
constexpr int kMinModulusChars = 10;
// Buffers of the hex path: 1025 bytes (2050 characters) for each of the
// modulus, the exponent and the data.
constexpr int kNumberBufferBytes = 1025;

// Rounds of Miller-Rabin a candidate prime must pass.
constexpr int kMillerRabinRounds = 25;

class CPKI {
 public:
  // GenerateKey (GenRSAKey): |exponentInOut| must begin with "03" or
  // "010001", else the exponent message goes out and nothing is written.
  // With |bits| outside kMinKeyBits3 (or kMinKeyBits65537)..kMaxKeyBits
  // nothing is written either. Otherwise n (of exactly 2 * (bits / 2) bits,
  // from two distinct primes), e ("3" or "10001") and d go out as
  // terminated hex text.
  void GenerateKey(int bits, char* modulusOut, char* exponentInOut, char* privateExponentOut);

  // PowModHex (RSA_Encrypt, RSA_Decrypt): |resultOut| := data^exponent mod
  // modulus, all three read with the byte rule of hex text; nothing happens
  // for a modulus under 10 characters or of value zero, or an empty
  // exponent.
  void PowModHex(const char* modulusHex, const char* exponentHex, const char* dataHex,
                 char* resultOut);

  // SignBytes (RSA_Sign): as PowModHex, but modulus and exponent read with
  // FromHex and the message as |dataLength| (taken as 16-bit signed) bytes.
  // A modulus text whose value is zero (or has no hex digit) writes nothing.
  void SignBytes(const char* modulusHex, const char* exponentHex, const uint8_t* data,
                 int dataLength, char* resultOut);

  // A probable prime of exactly |k| bits with its two top bits set. k >= 5:
  // the first candidate lies above the smallest start, 3 * 2^(k-2) + 1, and
  // for k < 5 no prime lies between that and 2^k.
  const CBigNum& GeneratePrime(int k);
  // One Miller-Rabin round for odd |n| with a random base; false: composite.
  bool MillerRabinRound(const CBigNum& n);
  // A value below |x| from the thread's generator (zero for x = 0).
  const CBigNum& RandomBelow(const CBigNum& x);
  // base^exponent mod modulus; 1 mod modulus for exponent 0, and zero for a
  // zero modulus.
  const CBigNum& PowMod(CBigNum base, CBigNum exponent, CBigNum modulus);
  // PowMod with the exponent given as |length| big-endian bytes, of any
  // length: an exponent of more bits than a CBigNum holds still counts whole.
  const CBigNum& PowModBytes(CBigNum base, const uint8_t* exponent, int length, CBigNum modulus);
  const CBigNum& Gcd(CBigNum a, CBigNum b);
  // e^-1 mod m for gcd(e, m) = 1.
  const CBigNum& InverseMod(CBigNum e, CBigNum m);

  // The SHA-1 exports run on this object too (sha1/sha1_text.cpp).
  void Sha1(const char* hexText, char* out);
  void Sha1Byte(const char* text, uint8_t* out);
  void Sha1Algo(const char* hexText, char* out);
};

}  // namespace cardcrypt

#endif
