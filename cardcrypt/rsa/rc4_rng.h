// CRc4Rng: the RC4 keystream as the random source of key generation and of
// the Miller-Rabin bases, keyed from the clock.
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

// The generator's state and its keystream, without a destructor, so that a
// thread's generator can live in thread storage, which a thread's end then
// leaves alone (see result_slots.h). Zero-initialised storage is a stream
// that is not keyed.
class Rc4Stream {
 public:
  // Size of the clock seed: counter, processor clock, local-time reference,
  // calendar time and the nine fields of the local time, 32 bits each.
  static constexpr size_t kSeedSize = 52;

  // Keys the stream with |key| (1..256 bytes).
  void Key(const uint8_t* key, size_t length);
  // Keys the stream from the clock (and a process-wide seeding counter, so
  // that two streams keyed within one clock tick still differ).
  void KeyFromClock();
  bool keyed() const { return keyed_; }

  // The next keystream byte; no initial bytes are discarded.
  uint8_t NextByte();
  void Fill(uint8_t* out, size_t count);

  // Zeroes the state; the stream is not keyed afterwards.
  void Wipe();

 private:
  uint8_t s_[256];
  uint32_t i_;
  uint32_t j_;
  bool keyed_;
};

// A generator of its own, wiped when it goes.
class CRc4Rng : public Rc4Stream {
 public:
  // Keys the generator from the clock.
  CRc4Rng();
  // Keys the generator with |key| (1..256 bytes), for known-answer tests.
  CRc4Rng(const uint8_t* key, size_t length);
  ~CRc4Rng() { Wipe(); }
  CRc4Rng(const CRc4Rng&) = delete;
  CRc4Rng& operator=(const CRc4Rng&) = delete;

  // The generator of the calling thread, keyed from the clock on first use
  // and again on the first use after WipeThisThread. One per thread, so that
  // two threads making keys never share a stream.
  static Rc4Stream& ForThisThread();
  // Wipes the calling thread's generator. The RSA exports call it before
  // they return, so that no stream outlives the call that drew from it.
  static void WipeThisThread();
};

}  // namespace cardcrypt

#endif
