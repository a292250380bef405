// Every export may run on any thread: samples and buffers built at the same
// time on several threads must equal those built one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sample_oracle.h"
#include "sealcore.h"
#include "test_support/hex.h"
#include "test_support/scoped_locale.h"

namespace {

using oracle::Bytes;
using test_support::ScopedLocale;

constexpr int kThreads = 4;
constexpr int kRounds = 40;

// Depends only on t, so the serial run and the threads build identical records. Zeroing first lets
// memcmp compare whole records, padding and unused bytes included.
std::unique_ptr<SignInfoRecord> RecordFor(int t) {
  auto r = std::make_unique<SignInfoRecord>();
  std::memset(r.get(), 0, sizeof *r);
  // Half the names need a code-set conversion on every call.
  std::snprintf(r->UserName, sizeof r->UserName, t % 2 ? "\xd5\xc5 %d" : "signer %d", t);
  std::snprintf(r->PIN, sizeof r->PIN, "pin-%d", t * 7919);
  // Image sizes differ per thread (1000 + 97t) and the seed is t.
  const Bytes image = test_support::RandomBytes(1000 + 97 * t, static_cast<uint32_t>(t));
  std::memcpy(r->Image, image.data(), image.size());
  r->ImageLength = static_cast<int32_t>(image.size());
  r->ImageWidth = t;
  r->CertType = t % 10;
  return r;
}

// A non-zero status from QENCreateSIGN gives an empty result.
Bytes Create(const SignInfoRecord& r) {
  Bytes out(32768);
  int length = static_cast<int>(out.size());
  if (QENCreateSIGN(&r, out.data(), &length) != 0) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string KeyFor(int t) { return "key-" + std::string(12, static_cast<char>('a' + t)); }

// The references are built one at a time first. Each thread then repeats every call kRounds times
// and compares against them. Mismatches go into an atomic counter that is checked once, after all
// joins.
TEST(Threads, SamplesAndBufferCipherAgreeWithSerialRuns) {
  ScopedLocale locale("zh_CN.GB18030");
  std::vector<Bytes> samples(kThreads), ciphered(kThreads), digests(kThreads);
  // 4099 bytes leave a 3-byte tail beyond the whole blocks.
  const Bytes plain = test_support::RandomBytes(4099, 42);
  for (int t = 0; t < kThreads; ++t) {
    samples[t] = Create(*RecordFor(t));
    // The reference comes from OpenSSL through the oracle, so QENCodeBuffer is checked for
    // correctness as well as for agreement across threads.
    ciphered[t] = oracle::Sm4Le(plain, KeyFor(t), true);
    digests[t].resize(32);
    QENHash(samples[t].data(), int(samples[t].size()), digests[t].data());
  }

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto record = RecordFor(t);
      const std::string key = KeyFor(t);
      Bytes buf(plain.size());
      for (int i = 0; i < kRounds; ++i) {
        if (Create(*record) != samples[t]) ++failures;
        auto back = std::make_unique<SignInfoRecord>();
        std::memset(back.get(), 0, sizeof *back);
        if (QENExtractSignInfo(samples[t].data(), int(samples[t].size()), back.get()) != 1 ||
            std::memcmp(back.get(), record.get(), sizeof *back) != 0) {
          ++failures;
        }
        if (QENCodeBuffer(plain.data(), buf.data(), buf.size(), key.c_str()) != 1 ||
            buf != ciphered[t]) {
          ++failures;
        }
        // Decodes in place, with the same pointer as input and output.
        if (QENDecodeBuffer(buf.data(), buf.data(), buf.size(), key.c_str()) != 1 || buf != plain) {
          ++failures;
        }
        char name[32];
        int length = sizeof name;
        if (QENExtractSignInfoItem(samples[t].data(), int(samples[t].size()), ItemUserName,
                                   reinterpret_cast<unsigned char*>(name), &length) != 1 ||
            std::strcmp(name, record->UserName) != 0) {
          ++failures;
        }
        Bytes digest(32);
        // QENHash signals success with 0, where the extract and buffer calls return 1.
        if (QENHash(samples[t].data(), int(samples[t].size()), digest.data()) != 0 ||
            digest != digests[t]) {
          ++failures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
