// QENZip and QENUnzip next to Info-ZIP's zip -6 and unzip on the same
// 256 MiB file of mixed data (text, runs, noise), in one run.
//
// The peers are programs, run as child processes, so the library's CPU
// timer (this process only) cannot see their work. Every benchmark therefore
// runs in wall time, one round per repetition, and records the CPU time of
// its round itself: our own for QENZip/QENUnzip, the children's for the
// peers. At the end the binary prints one ratio line per pair, "peer / ours"
// for wall and for CPU time (above 1.0: we are faster). Names do not end in
// "/sealcore", so scripts/bench, which compares the library's CPU figures,
// leaves these pairs to that line.
//
// Everything lives in one temporary directory that is removed at the end,
// also after SIGINT or SIGTERM: 256 MiB files must not be left behind.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "scratch_folder.h"
#include "shuffled_rounds.h"
#include "sealcore.h"

namespace {
namespace fs = std::filesystem;

constexpr size_t kFileSize = size_t{256} << 20;
constexpr char kData[] = "mixed.bin";

// Text of a few hundred distinct words, runs of one byte, and incompressible
// noise, in blocks of a few KiB: deflate sees matches of every length.
void WriteMixedFile(const std::string& path) {
  static const char* const kWords[] = {
      "seal ",         "sample ",     "signer ", "certificate ", "image ", "<SignInfo>",
      "</SignInfo>\n", "0123456789 ", "PIN=",    "UserName=",    "\t",     "CertType=1\n"};
  std::mt19937 rng(2026);
  std::string block;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  size_t written = 0;
  while (written < kFileSize) {
    block.clear();
    switch (rng() % 4) {
      case 0:
      case 1:
        while (block.size() < 4096) block += kWords[rng() % 12];
        break;
      case 2:
        block.assign(1024 + rng() % 4096, static_cast<char>(rng()));
        break;
      default:
        for (int i = 0; i < 4096; ++i) block += static_cast<char>(rng());
        break;
    }
    const size_t n = std::min(block.size(), kFileSize - written);
    out.write(block.data(), static_cast<std::streamsize>(n));
    written += n;
  }
}

// Keeps our functions' progress lines out of the benchmark table.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

constexpr char kZipOurs[] = "zip_256MiB/QENZip";
constexpr char kZipPeer[] = "zip_256MiB/zip-6";
constexpr char kUnzipOurs[] = "unzip_256MiB/QENUnzip";
constexpr char kUnzipPeer[] = "unzip_256MiB/unzip";

// Wall and CPU seconds of every timed round, per benchmark name.
struct Totals {
  double wall = 0;
  double cpu = 0;
  int rounds = 0;
};
std::map<std::string, Totals> g_totals;

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times |work| as one round of |state| and books its wall and CPU time;
// |prepare| runs before, untimed.
void Round(benchmark::State& state, const char* name, int rusage_who,
           const std::function<void()>& prepare, const std::function<void()>& work) {
  Totals t;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    const double cpu0 = CpuSeconds(rusage_who);
    const auto wall0 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    work();
    state.PauseTiming();
    t.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    t.cpu += CpuSeconds(rusage_who) - cpu0;
    ++t.rounds;
    state.ResumeTiming();
  }
  Totals& all = g_totals[name];
  all.wall += t.wall;
  all.cpu += t.cpu;
  all.rounds += t.rounds;
  state.counters["cpu_s"] = benchmark::Counter(t.rounds ? t.cpu / t.rounds : 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void ZipSealcore(benchmark::State& state) {
  QuietStdout quiet;
  Round(
      state, kZipOurs, RUSAGE_SELF, [] { fs::remove("ours.zip"); }, [] { QENZip(kData, "ours"); });
}

void ZipInfoZip(benchmark::State& state) {
  // zip would update an existing archive instead of writing a new one.
  Round(
      state, kZipPeer, RUSAGE_CHILDREN, [] { fs::remove("peer.zip"); },
      [] { Run(std::string("zip -q -6 peer.zip ") + kData); });
}

// Both extract the same archive, made by Info-ZIP, into a fresh directory.
void FreshOut() {
  fs::current_path(bench_support::ScratchFolder());
  fs::remove_all("out");
  fs::create_directory("out");
}

void UnzipSealcore(benchmark::State& state) {
  QuietStdout quiet;
  Round(
      state, kUnzipOurs, RUSAGE_SELF,
      [] {
        FreshOut();
        fs::current_path("out");
      },
      [] { QENUnzip("../source.zip"); });
  fs::current_path(bench_support::ScratchFolder());
}

void UnzipInfoZip(benchmark::State& state) {
  Round(state, kUnzipPeer, RUSAGE_CHILDREN, FreshOut,
        [] { Run("unzip -qq -o source.zip -d out"); });
}

void PrintRatio(const char* work, const std::string& ours, const std::string& peer) {
  const Totals& o = g_totals[ours];
  const Totals& p = g_totals[peer];
  if (o.rounds == 0 || p.rounds == 0) return;
  const double ow = o.wall / o.rounds, pw = p.wall / p.rounds;
  const double oc = o.cpu / o.rounds, pc = p.cpu / p.rounds;
  std::printf("ratio %s: %s / %s = %.2f wall (%.2f s / %.2f s), %.2f cpu (%.2f s / %.2f s)\n", work,
              peer.substr(peer.find('/') + 1).c_str(), ours.substr(ours.find('/') + 1).c_str(),
              pw / ow, pw, ow, pc / oc, pc, oc);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_support::EnterScratchFolder("sealkit-archive-bench")) return 1;
  WriteMixedFile(kData);
  Run(std::string("zip -q -6 source.zip ") + kData);

  for (auto [name, fn] : {std::pair{kZipPeer, ZipInfoZip},
                          {kZipOurs, ZipSealcore},
                          {kUnzipPeer, UnzipInfoZip},
                          {kUnzipOurs, UnzipSealcore}}) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(1)->UseRealTime()->Unit(
        benchmark::kMillisecond);
  }

  // Three rounds of each by default; scripts/bench asks for five.
  bench_support::RunShuffledRounds(argc, argv, 3);
  PrintRatio("zip_256MiB", kZipOurs, kZipPeer);
  PrintRatio("unzip_256MiB", kUnzipOurs, kUnzipPeer);
  fs::current_path("/");
  bench_support::RemoveScratchFolder();
  return 0;
}
