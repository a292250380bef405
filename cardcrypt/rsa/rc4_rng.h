// CRc4Rng: the RC4 keystream as the random source of key generation and of
// the Miller-Rabin bases, keyed once from the clock.
//
// This is not a cryptographically strong generator: RC4's output is biased
// and a clock-based seed is guessable. It is kept because keys made by this
// library have always come from it; callers that need strong keys make them
// elsewhere.
#ifndef CARDCRYPT_RSA_RC4_RNG_H
#define CARDCRYPT_RSA_RC4_RNG_H

#include <cstddef>
#include <cstdint>

namespace cardcrypt {

class CRc4Rng {
 public:
  // Size of the clock seed: counter, processor clock, local-time reference,
  // calendar time and the nine fields of the local time, 32 bits each.
  static constexpr size_t kSeedSize = 52;

  // Keys the generator from the clock (and a process-wide seeding counter).
  CRc4Rng();
  // Keys the generator with |key| (1..256 bytes), for known-answer tests.
  CRc4Rng(const uint8_t* key, size_t length);
  ~CRc4Rng();  // wipes the state
  CRc4Rng(const CRc4Rng&) = delete;
  CRc4Rng& operator=(const CRc4Rng&) = delete;

  // The next keystream byte; no initial bytes are discarded.
  uint8_t NextByte();
  void Fill(uint8_t* out, size_t count);

  // The generator of the calling thread, keyed from the clock on first use.
  // One per thread, so that two threads making keys never share a stream.
  static CRc4Rng& ForThisThread();

 private:
  void Schedule(const uint8_t* key, size_t length);

  uint8_t s_[256];
  uint32_t i_ = 0;
  uint32_t j_ = 0;
};

}  // namespace cardcrypt

#endif
