// Reading hostile samples: each is under 64 KiB yet inflates to text built to
// make the reader slow (deep nesting behind a declaration that misleads a
// naive scan, thousands of attributes, a megabyte name, the largest document
// the reader takes). A reader that does its work in proportion to what it
// keeps reads each in well under 50 ms.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sealcore.h"
#include "cipher/buffer_cipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reserving first means the loop appends without growing the string.
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Packs a document the way the reader expects a sample: zlib level 9, then enciphered in place
// with the sample key. compressBound gives room for the worst case, and size comes back as the
// real length. The repetitive hostile texts shrink well below 64 KiB.
Bytes Seal(const std::string& document) {
  uLongf size = compressBound(document.size());
  Bytes z(size);
  compress2(z.data(), &size, reinterpret_cast<const Bytef*>(document.data()), document.size(), 9);
  z.resize(size);
  sealcore::CipherBuffer(sealcore::CipherDirection::kEncipher, z.data(), z.data(), z.size(),
                         sealcore::kSampleKey);
  return z;
}

// Placed ahead of the nesting and attribute samples; the benchmark names call this the misleading
// declaration.
const std::string kFooling = "<?xml version=\"><x '\"?>";

// Gives one Image element n attributes named a0 through a(n-1); for n = 20000, the last is a19999.
std::string Attributes(size_t n) {
  std::string out = kFooling + "<S><Image";
  for (size_t i = 0; i < n; ++i) out += " a" + std::to_string(i) + "=\"1\"";
  return out + "/></S>";
}

std::string MegabyteName() {
  // Stops at the first length at or above 2^20 − 64, which is at most 2 bytes past it. The 40
  // bytes of tags keep the whole document under 1 MiB.
  std::string name;
  while (name.size() < (1u << 20) - 64) name += "\xe4\xb8\xad";
  return "<S><UserName>" + name + "</UserName><PIN>p</PIN></S>";
}

std::string Largest(const std::string& unit) {
  const std::string head = "<S><PIN>p</PIN><X>", tail = "</X></S>";
  // Fits as many whole units as room allows. For the 11-byte "&#x41;&amp;", with head 18 and tail
  // 8: (1048576 − 26) / 11 = 95322 units, for a document of 1048568 bytes.
  return head + Repeat(unit, ((1u << 20) - head.size() - tail.size()) / unit.size()) + tail;
}

void Read(benchmark::State& state, const std::string& document) {
  const Bytes sample = Seal(document);
  auto info = std::make_unique<SignInfoRecord>();
  int result = 0;
  for (auto _ : state) {
    // Each round starts from an empty record, so no call inherits fields from the one before.
    std::memset(info.get(), 0, sizeof *info);
    result = QENExtractSignInfo(sample.data(), int(sample.size()), info.get());
    benchmark::DoNotOptimize(info.get());
  }
  state.counters["sample_bytes"] = double(sample.size());
  state.counters["document_bytes"] = double(document.size());
  // The last call's return value is published, so a rejected sample shows in the table beside its
  // time.
  state.counters["result"] = result;
}

BENCHMARK_CAPTURE(Read, misleading_declaration_50000_levels, kFooling + Repeat("<a>", 50000))
    ->Unit(benchmark::kMillisecond);
// The 127-level form is the shallow baseline for the 50000-level one.
BENCHMARK_CAPTURE(Read, misleading_declaration_127_levels, kFooling + Repeat("<a>", 127))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, misleading_declaration_20000_attributes, Attributes(20000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, misleading_declaration_127_attributes, Attributes(127))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, name_of_1MiB_cjk, MegabyteName())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, document_of_1MiB_text, Largest("x"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, document_of_1MiB_spaces, Largest(" \n"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, document_of_1MiB_references, Largest("&#x41;&amp;"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, document_of_1MiB_utf8, Largest("\xe4\xb8\xad"))
    ->Unit(benchmark::kMillisecond);
// 262000 × 4 = 1048000 base64 characters.
BENCHMARK_CAPTURE(Read, image_of_1MiB_base64,
                  "<S><Image>" + Repeat("AAAA", 262000) + "</Image></S>")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
