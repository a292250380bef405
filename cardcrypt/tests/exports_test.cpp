// The library as a host sees it: calls from many threads at once, and input
// far beyond every fixed buffer. (The names it shows are checked against
// cardcrypt.def by library_names_test.py on every system.)
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cardcrypt.h"

namespace {

// Each call owns its key slot, so threads that run the DES exports at once
// with different keys must each get what a lone call gets. A slot shared
// between calls is caught here within a few hundred rounds: the window
// between loading it and reading it back is short.
struct KeyedCall {
  const char* name;
  std::function<std::string(const std::string& key16, const std::string& key32)> run;
};

std::string Into(size_t size, const std::function<void(char*)>& call) {
  std::string out(size, '\0');
  call(out.data());
  return out;
}

const std::string kData64 =
    "00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210"
    "00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210";

const KeyedCall kKeyedCalls[] = {
    {"Des",
     [](const std::string& k16, const std::string&) {
       return Into(16, [&](char* o) { Des(o, k16.c_str(), "0123456789ABCDEF"); });
     }},
    {"_Des3",
     [](const std::string&, const std::string& k32) {
       return Into(16, [&](char* o) { _Des3(o, k32.c_str(), "0123456789ABCDEF"); });
     }},
    {"Des3_CBC",
     [](const std::string&, const std::string& k32) {
       return Into(144, [&](char* o) { Des3_CBC(o, k32.c_str(), kData64.c_str(), 64); });
     }},
    {"Mac16",
     [](const std::string&, const std::string& k32) {
       return Into(
           16, [&](char* o) { Mac16(o, k32.c_str(), kData64.c_str(), "0000000000000000", 64); });
     }},
    {"SSSE_Mac",
     [](const std::string& k16, const std::string&) {
       return Into(8, [&](char* o) { SSSE_Mac(o, k16.c_str(), kData64.c_str(), "12345678", 40); });
     }},
    {"VSDC_MAC",
     [](const std::string&, const std::string& k32) {
       return Into(16, [&](char* o) { VSDC_MAC(kData64.c_str(), k32.c_str(), o); });
     }},
    {"Son01",
     [](const std::string&, const std::string& k32) {
       return Into(33, [&](char* o) { Son01(o, k32.c_str(), kData64.substr(0, 48).c_str()); });
     }},
};

TEST(CardcryptLibrary, ExportsGiveTheSameResultsFromConcurrentThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  auto keys_of = [](int t) {
    char k16[17];
    std::snprintf(k16, sizeof k16, "%016X", 0x1111111u * (t + 1));
    char k32[33];
    std::snprintf(k32, sizeof k32, "%s%08X%08X", k16, 0xA5A5A5A5u ^ t, 0x3C3C3C3Cu + t);
    return std::make_pair(std::string(k16), std::string(k32));
  };
  std::vector<std::vector<std::string>> expected(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    const auto [k16, k32] = keys_of(t);
    for (const KeyedCall& c : kKeyedCalls) expected[t].push_back(c.run(k16, k32));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto [k16, k32] = keys_of(t);
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < std::size(kKeyedCalls); ++i) {
          if (kKeyedCalls[i].run(k16, k32) != expected[t][i]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// Text far beyond every limit, lengths far beyond every buffer, and output
// buffers of exactly the largest size each export may write: under
// AddressSanitizer any write past a buffer or read past a text faults.
std::string HeapText(size_t chars, char fill) { return std::string(chars, fill); }

// Swallows the key-length lines of one call. Only around the three exports
// that write them, so that a sanitizer report anywhere else stays visible.
template <typename Call>
void Quiet(Call call) {
  testing::internal::CaptureStderr();
  call();
  testing::internal::GetCapturedStderr();
}

TEST(CardcryptLibrary, OverLongInputStaysInsideEveryBuffer) {
  const std::string huge = HeapText(100000, 'A');
  const std::string junk = HeapText(5000, 'g');
  // Short texts in heap blocks of exactly their size, so that reading behind
  // the terminator (for a count larger than the text) faults too.
  const std::vector<char> empty{'\0'}, one{'0', '\0'}, odd{'1', '2', '3', '4', '5', '\0'};
  const char* texts[] = {huge.c_str(), junk.c_str(), empty.data(), one.data(), odd.data()};
  const int counts[] = {0, 1, 50, 128, 255, 256, 1000, INT_MAX, -1, INT_MIN};
  auto exact = [](size_t n) { return std::vector<char>(n, '#'); };
  for (const char* key : texts) {
    for (const char* data : texts) {
      std::vector<char> o;
      o = exact(32), Des(o.data(), key, data);
      o = exact(32), _Des(o.data(), key, data);
      o = exact(32), Des3(o.data(), key, data);
      o = exact(32), _Des3(o.data(), key, data);
      o = exact(16), Common_MAC(data, key, data, o.data());
      o = exact(16), Quiet([&] { VSDC_MAC(data, key, o.data()); });
      o = exact(32), SessKey(data, key, o.data());
      o = exact(33), std::fill(o.begin(), o.end(), 0), Son01(o.data(), key, data);
      o = exact(2), data_xor_char(o.data(), data, 255);
      for (int n : counts) {
        o = exact(512), Des3_ECB(o.data(), key, data, n);
        o = exact(512), Des3_CBC(o.data(), key, data, n);
        o = exact(8), MacTC8(o.data(), key, data, n);
        o = exact(8), MacTC16(o.data(), key, data, data, n);
        o = exact(16), Mac16(o.data(), key, data, data, n);
        o = exact(8), Quiet([&] { SSSE_Mac(o.data(), key, data, data, n); });
        o = exact(16), CheckSums(data, key, o.data(), n);
        o = exact(96), EncryTC16(o.data(), key, data, n);
        o = exact(96), Quiet([&] { SSSE_Encry(o.data(), key, data, data, n); });
        o = exact(2), data_xor_char(o.data(), data, n);
      }
    }
  }

  // The in-place utilities on texts longer than their buffers: the work
  // stays in place and the result lands inside the caller's text.
  for (int length : {16, 100, 5000}) {
    std::string in_out = HeapText(5000, 'F');
    str_xor(in_out.data(), junk.c_str(), length);
    EXPECT_EQ(in_out.substr(0, 16), "FFFFFFFFFFFFFFFF") << length;  // 'g' reads as 0
  }
  // INT_MAX is odd (an implied leading '0') and overflows int when rounded
  // up to whole bytes.
  std::string in_out = HeapText(5000, 'F');
  str_xor(in_out.data(), junk.c_str(), INT_MAX);
  EXPECT_EQ(in_out.substr(0, 16), "0FFFFFFFFFFFFFFF");
  std::string text = HeapText(10000, '1');
  reverseData(text.data());
  EXPECT_EQ(text, HeapText(10000, '1'));
}

// Only the first 32 characters of a data text reach the single-block
// exports, whatever follows.
TEST(CardcryptLibrary, SingleBlockDataIsCutAt32Characters) {
  std::string out_a(40, '#'), out_b(40, '#');
  Des(out_a.data(), "0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDEF");
  Des(out_b.data(), "0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDEF99999999");
  EXPECT_EQ(out_a, out_b);
  EXPECT_EQ(out_a.substr(32), "########");
}

}  // namespace
