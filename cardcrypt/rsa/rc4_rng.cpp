// localtime_r is POSIX's: the feature-test macro asks every C library for
// it (mingw-w64 declares it only on request; glibc's g++ asks for more
// anyway).
#define _POSIX_C_SOURCE 200809L

#include "rsa/rc4_rng.h"

#include <atomic>
#include <ctime>
#include <type_traits>
#include <utility>

#include "platform/byte_order.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

// Counts seedings across the process, so that threads seeded within the same
// clock tick still get different keys.
std::atomic<uint32_t> g_seed_counter{0};

static_assert(std::is_trivially_destructible_v<Rc4Stream>,
              "a thread's end must run no code of the library");
thread_local Rc4Stream t_stream;

}  // namespace

void Rc4Stream::KeyFromClock() {
  const uint32_t counter = g_seed_counter.fetch_add(1) + 1;
  const std::clock_t ticks = std::clock();
  const std::time_t now = std::time(nullptr);
  // Each thread's own broken-down time: its address differs per thread and
  // takes the place of the reference that the local-time query returns.
  thread_local std::tm local_time;
  const std::tm* lt = localtime_r(&now, &local_time);
  std::tm fields = lt ? *lt : std::tm{};

  uint8_t seed[kSeedSize];
  const uint32_t words[kSeedSize / 4] = {
      counter,
      uint32_t(ticks),
      uint32_t(reinterpret_cast<uintptr_t>(lt)),
      uint32_t(now),
      uint32_t(fields.tm_sec),
      uint32_t(fields.tm_min),
      uint32_t(fields.tm_hour),
      uint32_t(fields.tm_mday),
      uint32_t(fields.tm_mon),
      uint32_t(fields.tm_year),
      uint32_t(fields.tm_wday),
      uint32_t(fields.tm_yday),
      uint32_t(fields.tm_isdst),
  };
  for (size_t k = 0; k < kSeedSize / 4; ++k) platform::Store32Le(seed + 4 * k, words[k]);
  Key(seed, sizeof seed);
  platform::SecureZero(seed, sizeof seed);
  platform::SecureZero(&fields, sizeof fields);
}

void Rc4Stream::Key(const uint8_t* key, size_t length) {
  for (int k = 0; k < 256; ++k) s_[k] = uint8_t(k);
  uint32_t j = 0;
  for (size_t k = 0; k < 256; ++k) {
    j = (j + s_[k] + key[k % length]) & 0xFF;
    std::swap(s_[k], s_[j]);
  }
  i_ = j_ = 0;
  keyed_ = true;
}

void Rc4Stream::Wipe() {
  platform::SecureZero(s_, sizeof s_);
  i_ = j_ = 0;
  keyed_ = false;
}

uint8_t Rc4Stream::NextByte() {
  i_ = (i_ + 1) & 0xFF;
  j_ = (j_ + s_[i_]) & 0xFF;
  std::swap(s_[i_], s_[j_]);
  return s_[(s_[i_] + s_[j_]) & 0xFF];
}

void Rc4Stream::Fill(uint8_t* out, size_t count) {
  for (size_t k = 0; k < count; ++k) out[k] = NextByte();
}

CRc4Rng::CRc4Rng() { KeyFromClock(); }

CRc4Rng::CRc4Rng(const uint8_t* key, size_t length) { Key(key, length); }

Rc4Stream& CRc4Rng::ForThisThread() {
  Rc4Stream& stream = t_stream;
  if (!stream.keyed()) stream.KeyFromClock();
  return stream;
}

void CRc4Rng::WipeThisThread() { t_stream.Wipe(); }

}  // namespace cardcrypt
