// The buffer cipher and the sample codec next to their peers: OpenSSL's
// SM4-ECB and plain zlib. Pairs are named "<work>/sealcore" and
// "<work>/<peer>" so that scripts/bench can print their ratios.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <tinyxml.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "sealcore.h"
#include "cipher/buffer_cipher.h"
#include "cipher/sm4.h"
#include "cipher/sm4_x86.h"
#include "codec/sample_base64.h"
#include "test_support/hex.h"

// Every byte the process asks of operator new, so that a benchmark can
// report what one call allocates.
static std::atomic<uint64_t> gAllocatedBytes{0};
// Atomics, because operator new may be called from any thread the library or the benchmark starts.
static std::atomic<uint64_t> gAllocations{0};

// Replaces the global operator so that every request is counted. A zero-byte request still asks
// malloc for 1 byte, to get a distinct pointer, and a failure throws as the standard operator
// does.
void* operator new(size_t n) {
  gAllocatedBytes += n;
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Array allocations go through the counted form above.
void* operator new[](size_t n) { return operator new(n); }
// Every block came from malloc, so all delete forms hand it to free; the sized forms ignore the
// size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<uint8_t>;

using test_support::RandomBytes;

constexpr size_t kMiB = 1 << 20;
// Sixteen characters, so one 128-bit SM4 key; both sides take its bytes as they are.
constexpr char kKey[] = "0123456789abcdef";

// Each round is one library call on the same 1 MiB. Anything the call does per call, such as key
// setup, is inside the timing.
void Sm4Sealcore(benchmark::State& state, bool encipher) {
  const Bytes in = RandomBytes(kMiB, 1);
  Bytes out(kMiB);
  for (auto _ : state) {
    if (encipher) {
      QENCodeBuffer(in.data(), out.data(), in.size(), kKey);
    } else {
      QENDecodeBuffer(in.data(), out.data(), in.size(), kKey);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMiB));
}

// One engine forced, as a processor with only its instructions would run
// QENCodeBuffer: key expansion, then the engine over the whole buffer.
void Sm4Engine(benchmark::State& state, sealcore::Sm4VectorEngine engine) {
  // A processor without the engine's instructions skips this pair's sealcore side rather than
  // faulting.
  if (!sealcore::Sm4VectorEngineAvailable(engine)) {
    state.SkipWithError("engine not on this CPU");
    return;
  }
  const Bytes in = RandomBytes(kMiB, 1);
  Bytes out(kMiB);
  for (auto _ : state) {
    // The engine works in place on out, so the input is copied back at the start of each round;
    // the copy is timed too.
    std::memcpy(out.data(), in.data(), kMiB);
    sealcore::Sm4Key schedule;
    // The key is expanded in every round to match the cost a QENCodeBuffer call carries.
    sealcore::Sm4ExpandKey(reinterpret_cast<const uint8_t*>(kKey), &schedule);
    // kMiB / 16 = 65536 blocks of 16 bytes.
    sealcore::Sm4VectorBlocks(engine, schedule.rk, 1, out.data(), kMiB / 16);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMiB));
}

void Sm4OpenSsl(benchmark::State& state, bool encipher) {
  const Bytes in = RandomBytes(kMiB, 1);
  Bytes out(kMiB);
  for (auto _ : state) {
    // A new context per round makes OpenSSL pay its key setup each call, like the sealcore side.
    // Padding is off because 1 MiB is whole blocks.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_CipherInit_ex(ctx, EVP_sm4_ecb(), nullptr, reinterpret_cast<const uint8_t*>(kKey), nullptr,
                      encipher ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &len, in.data(), int(in.size()));
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMiB));
}

// Each engine beside its own OpenSSL run, so that every ratio comes from one
// pair measured together.
BENCHMARK_CAPTURE(Sm4Sealcore, encode, true)->Name("sm4_ecb_1MiB/sealcore");
BENCHMARK_CAPTURE(Sm4OpenSsl, encode, true)->Name("sm4_ecb_1MiB/openssl");
BENCHMARK_CAPTURE(Sm4Sealcore, decode, false)->Name("sm4_ecb_1MiB_decode/sealcore");
BENCHMARK_CAPTURE(Sm4OpenSsl, decode, false)->Name("sm4_ecb_1MiB_decode/openssl");
BENCHMARK_CAPTURE(Sm4Engine, avx512, sealcore::Sm4VectorEngine::kGfniAvx512)
    ->Name("sm4_ecb_1MiB_engine_gfni_avx512/sealcore");
BENCHMARK_CAPTURE(Sm4OpenSsl, avx512, true)->Name("sm4_ecb_1MiB_engine_gfni_avx512/openssl");
BENCHMARK_CAPTURE(Sm4Engine, avx2, sealcore::Sm4VectorEngine::kVaesAvx2)
    ->Name("sm4_ecb_1MiB_engine_vaes_avx2/sealcore");
BENCHMARK_CAPTURE(Sm4OpenSsl, avx2, true)->Name("sm4_ecb_1MiB_engine_vaes_avx2/openssl");
BENCHMARK_CAPTURE(Sm4Engine, gfni, sealcore::Sm4VectorEngine::kGfni)
    ->Name("sm4_ecb_1MiB_engine_gfni/sealcore");
BENCHMARK_CAPTURE(Sm4OpenSsl, gfni, true)->Name("sm4_ecb_1MiB_engine_gfni/openssl");
BENCHMARK_CAPTURE(Sm4Engine, aesni, sealcore::Sm4VectorEngine::kAesni)
    ->Name("sm4_ecb_1MiB_engine_aesni/sealcore");
BENCHMARK_CAPTURE(Sm4OpenSsl, aesni, true)->Name("sm4_ecb_1MiB_engine_aesni/openssl");

// Image and Cert are filled to their full sizes so the sample is as large as a record allows. The
// arguments 2 and 3 match StageBase64's, so that stage decodes payloads of the same sizes.
std::unique_ptr<SignInfoRecord> FullRecord() {
  auto r = std::make_unique<SignInfoRecord>();
  std::memset(r.get(), 0, sizeof *r);
  std::strcpy(r->UserName, "Li Lei");
  std::strcpy(r->PIN, "12345678");
  const Bytes image = RandomBytes(SEALCORE_IMAGE_SIZE, 2),
              cert = RandomBytes(SEALCORE_CERT_SIZE, 3);
  std::memcpy(r->Image, image.data(), image.size());
  std::memcpy(r->Cert, cert.data(), cert.size());
  r->ImageLength = SEALCORE_IMAGE_SIZE;
  r->CertLength = SEALCORE_CERT_SIZE;
  r->ImageWidth = 200;
  r->ImageHeight = 200;
  r->CertType = 1;
  return r;
}

Bytes FullSample() {
  Bytes out(65536);
  // length goes in as the capacity of 65536 and comes back as the sample's size.
  int length = int(out.size());
  QENCreateSIGN(FullRecord().get(), out.data(), &length);
  out.resize(size_t(length));
  return out;
}

// Reverses the packing (decipher, then inflate) to recover the text QENCreateSIGN compressed. It
// feeds the zlib peer and the parse stage.
std::string FullDocument() {
  Bytes z = FullSample();
  sealcore::CipherBuffer(sealcore::CipherDirection::kDecipher, z.data(), z.data(), z.size(),
                         sealcore::kSampleKey);
  std::string doc(65536, '\0');
  uLongf size = doc.size();
  uncompress(reinterpret_cast<Bytef*>(&doc[0]), &size, z.data(), z.size());
  doc.resize(size);
  return doc;
}

// Times the whole creation. Its peer, CreateZlib, is only compress2 at level 9 on the same text,
// so the gap is what creation adds around the compression.
void CreateSealcore(benchmark::State& state) {
  auto record = FullRecord();
  Bytes out(65536);
  for (auto _ : state) {
    int length = int(out.size());
    QENCreateSIGN(record.get(), out.data(), &length);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(CreateSealcore)->Name("create_full_sample/sealcore");

void CreateZlib(benchmark::State& state) {
  const std::string doc = FullDocument();
  Bytes out(compressBound(doc.size()));
  for (auto _ : state) {
    uLongf size = out.size();
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(doc.data()), doc.size(), 9);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(CreateZlib)->Name("create_full_sample/zlib_compress2");

void ExtractSealcore(benchmark::State& state) {
  const Bytes sample = FullSample();
  auto info = std::make_unique<SignInfoRecord>();
  // Snapshots are taken after setup, so FullSample's allocations are not counted. The per-call
  // figures divide the growth by the number of iterations.
  const uint64_t bytes0 = gAllocatedBytes, count0 = gAllocations;
  for (auto _ : state) {
    QENExtractSignInfo(sample.data(), int(sample.size()), info.get());
    benchmark::DoNotOptimize(info.get());
  }
  const double calls = double(state.iterations());
  state.counters["sample_bytes"] = double(sample.size());
  state.counters["alloc_bytes_per_call"] = double(gAllocatedBytes - bytes0) / calls;
  state.counters["allocs_per_call"] = double(gAllocations - count0) / calls;
}
BENCHMARK(ExtractSealcore)->Name("extract_full_sample");

// The stages of an extraction, one at a time.
void StageDecipher(benchmark::State& state) {
  const Bytes sample = FullSample();
  // Deciphers into a separate buffer, so the sample stays intact for every round.
  Bytes out(sample.size());
  for (auto _ : state) {
    sealcore::CipherBuffer(sealcore::CipherDirection::kDecipher, sample.data(), out.data(),
                           sample.size(), sealcore::kSampleKey);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(StageDecipher)->Name("extract_stage/1_decipher");

void StageInflate(benchmark::State& state) {
  Bytes z = FullSample();
  sealcore::CipherBuffer(sealcore::CipherDirection::kDecipher, z.data(), z.data(), z.size(),
                         sealcore::kSampleKey);
  // Inflation writes into a buffer twice the compressed size, and size is reset to that capacity
  // each round.
  Bytes out(2 * z.size());
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, z.data(), z.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(StageInflate)->Name("extract_stage/2_inflate");

void StageParse(benchmark::State& state) {
  const std::string doc = FullDocument();
  for (auto _ : state) {
    TiXmlDocument xml;
    // TIXML_ENCODING_UNKNOWN leaves TinyXML to work out the encoding from the document itself.
    xml.Parse(doc.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    benchmark::DoNotOptimize(xml.RootElement());
  }
}
BENCHMARK(StageParse)->Name("extract_stage/3_parse");

void StageBase64(benchmark::State& state) {
  const Bytes image = RandomBytes(SEALCORE_IMAGE_SIZE, 2),
              cert = RandomBytes(SEALCORE_CERT_SIZE, 3);
  std::string a(sealcore::Base64EncodedLength(image.size()), '\0');
  std::string b(sealcore::Base64EncodedLength(cert.size()), '\0');
  // Encoding happens once, untimed, so the loop times only decoding of the image and certificate
  // payloads.
  sealcore::Base64Encode(image.data(), image.size(), &a[0]);
  sealcore::Base64Encode(cert.data(), cert.size(), &b[0]);
  Bytes out(image.size());
  for (auto _ : state) {
    sealcore::Base64Decode(a.data(), a.size(), out.data());
    sealcore::Base64Decode(b.data(), b.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(StageBase64)->Name("extract_stage/4_base64");

}  // namespace

BENCHMARK_MAIN();
