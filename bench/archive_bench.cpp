// QENZip and QENUnzip next to Info-ZIP's zip -6 and unzip on the same
// 256 MiB file of mixed data (text, runs, noise). Pairs are named
// "<work>/sealcore" and "<work>/infozip" so that scripts/bench prints their
// ratios; the peers run as child processes, so only real time compares and
// only our side reports bytes per second (of CPU time).
//
// Everything lives in one temporary directory that is removed at the end,
// also after SIGINT or SIGTERM: 256 MiB files must not be left behind.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sealcore.h"

namespace {
namespace fs = std::filesystem;

constexpr size_t kFileSize = size_t{256} << 20;
constexpr char kData[] = "mixed.bin";
char g_dir[] = "/tmp/sealkit-archive-bench-XXXXXX";

void RemoveScratch() {
  std::error_code ignored;
  fs::remove_all(g_dir, ignored);
}

void OnSignal(int sig) {
  RemoveScratch();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Text of a few hundred distinct words, runs of one byte, and incompressible
// noise, in blocks of a few KiB: deflate sees matches of every length.
void WriteMixedFile(const std::string& path) {
  static const char* const kWords[] = {"seal ", "sample ", "signer ", "certificate ", "image ",
                                       "<SignInfo>", "</SignInfo>\n", "0123456789 ", "PIN=",
                                       "UserName=", "\t", "CertType=1\n"};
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

void ZipSealcore(benchmark::State& state) {
  QuietStdout quiet;
  for (auto _ : state) {
    QENZip(kData, "ours");
    state.PauseTiming();
    fs::remove("ours.zip");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void ZipInfoZip(benchmark::State& state) {
  for (auto _ : state) {
    Run(std::string("zip -q -6 peer.zip ") + kData);
    state.PauseTiming();
    fs::remove("peer.zip");  // zip would otherwise update it
    state.ResumeTiming();
  }
}

// Both extract the same archive, made by Info-ZIP, into a fresh directory.
void UnzipSealcore(benchmark::State& state) {
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all("out");
    fs::create_directory("out");
    fs::current_path("out");
    state.ResumeTiming();
    QENUnzip("../source.zip");
    state.PauseTiming();
    fs::current_path("..");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  fs::remove_all("out");
}

void UnzipInfoZip(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all("out");
    fs::create_directory("out");
    state.ResumeTiming();
    Run("unzip -qq -o source.zip -d out");
  }
  fs::remove_all("out");
}

}  // namespace

int main(int argc, char** argv) {
  if (!mkdtemp(g_dir)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::atexit(RemoveScratch);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  fs::current_path(g_dir);
  WriteMixedFile(kData);
  Run(std::string("zip -q -6 source.zip ") + kData);

  benchmark::RegisterBenchmark("zip_256MiB/infozip", ZipInfoZip)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("zip_256MiB/sealcore", ZipSealcore)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("unzip_256MiB/infozip", UnzipInfoZip)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("unzip_256MiB/sealcore", UnzipSealcore)->Unit(benchmark::kMillisecond);

  // The peers' work is done by child processes, so their CPU time is nearly
  // nil and the library would repeat them until 5 x min_time of real time has
  // passed; with 1 s each peer runs once or ten times and each of ours once
  // to a few times. Flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  std::string min_time = "--benchmark_min_time=1";
  args.insert(args.begin() + 1, min_time.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path("/");
  RemoveScratch();
  return 0;
}
