// CPKI: the work object of the RSA and SHA-1 exports, and the algorithms of
// the library's textbook RSA (no padding, no hashing, no CRT): prime
// generation, Miller-Rabin, key generation, modular exponentiation, gcd and
// modular inverse over CBigNum.
//
// The arithmetic is not constant-time, and the random source (CRc4Rng) is
// keyed from the clock; keys made here are only as good as that.
//
// Working numbers live on the calling thread's stack and result slots are
// per thread, so the exports may run on any number of threads at once.
#ifndef CARDCRYPT_RSA_PKI_H
#define CARDCRYPT_RSA_PKI_H

#include <cstdint>

#include "cardcrypt/rsa/bignum.h"

namespace cardcrypt {

// GenRSAKey makes keys of 4..1530 bits: the two top bits of each prime need
// bit indexes k - 1 and k - 2, and the product of two residues of a larger
// modulus would not fit a CBigNum.
constexpr int kMinKeyBits = 4;
constexpr int kMaxKeyBits = 1530;

// The exponent texts GenRSAKey accepts, compared by these prefixes.
constexpr char kExponent3Text[] = "03";
constexpr char kExponent65537Text[] = "010001";
constexpr char kExponentMessage[] = "Please set the RSA Public Key exponent(E) to '03' or '010001'";

// RSA_Encrypt/RSA_Decrypt refuse moduli of fewer characters.
constexpr int kMinModulusChars = 10;
// Buffers of the hex path: 1025 bytes per number (2050 characters), the
// exponent padded to an even length in a 300-byte text (298 digits).
constexpr int kNumberBufferBytes = 1025;
constexpr int kExponentTextChars = 298;

// Rounds of Miller-Rabin a candidate prime must pass.
constexpr int kMillerRabinRounds = 25;

class CPKI {
 public:
  // GenerateKey (GenRSAKey): |exponentInOut| must begin with "03" or
  // "010001", else the exponent message goes out and nothing is written.
  // With |bits| outside kMinKeyBits..kMaxKeyBits nothing is written either.
  // Otherwise n (bits, or bits - 1 when odd), e ("3" or "10001") and d go out
  // as terminated hex text.
  void GenerateKey(int bits, char* modulusOut, char* exponentInOut, char* privateExponentOut);

  // PowModHex (RSA_Encrypt, RSA_Decrypt): |resultOut| := data^exponent mod
  // modulus, all three read with the byte rule of hex text; nothing happens
  // for a modulus under 10 characters or an empty exponent.
  void PowModHex(const char* modulusHex, const char* exponentHex, const char* dataHex,
                 char* resultOut);

  // SignBytes (RSA_Sign): as PowModHex, but modulus and exponent read with
  // FromHex and the message as |dataLength| (taken as 16-bit signed) bytes.
  void SignBytes(const char* modulusHex, const char* exponentHex, const uint8_t* data,
                 int dataLength, char* resultOut);

  // A probable prime of |k| bits (k >= 2) with its two top bits set.
  const CBigNum& GeneratePrime(int k);
  // One Miller-Rabin round for odd |n| with a random base; false: composite.
  bool MillerRabinRound(const CBigNum& n);
  // A value below |x| from the thread's generator (zero for x = 0).
  const CBigNum& RandomBelow(const CBigNum& x);
  // base^exponent mod modulus; 1 for exponent 0.
  const CBigNum& PowMod(CBigNum base, CBigNum exponent, CBigNum modulus);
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
