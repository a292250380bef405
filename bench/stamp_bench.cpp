// sealtool stamp next to PoDoFo's podofosign: both put the same PNG seal on
// page 1 of the same contract (100 and 1,000 pages, a classic
// cross-reference table, which podofosign can update) and sign it with the
// same RSA-2048 key and SHA-256, sealtool from a PFX file, podofosign from
// PEM files. A third program, `sealtool pfx sign` of a short file with the
// same PFX, is the key operation alone (start, PFX read, one signature): the
// stamp's cost beyond it is what stamping adds.
//
// All three are programs, so every round runs one child process and books
// the children's CPU time (getrusage); the benchmarks run in wall time, one
// round per repetition, interleaved. At the end the binary prints, per
// size, the ratio of CPU times (sealtool / podofosign, below 1.0: we are
// faster), the milliseconds beyond the key operation, and how the time
// grows from 100 to 1,000 pages. The names do not end in "/sealcore", so
// scripts/bench's ratio lines leave these to that output.
//
// Everything lives in one temporary directory, removed at the end and on
// SIGINT or SIGTERM.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"
#include "shuffled_rounds.h"

namespace {
namespace fs = std::filesystem;

constexpr char kPassword[] = "bench-pass";

bool Run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}

double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of every round, per benchmark name.
struct Totals {
  double cpu = 0;
  int rounds = 0;
};
std::map<std::string, Totals> g_totals;

// The seal's box: 120 pt square, 330 pt from the left and 40 pt from the
// foot of an A4 page; podofosign takes millimetres from the top-left corner.
constexpr double kX = 330, kY = 40, kSide = 120, kPageHeight = 842, kMm = 72 / 25.4;

std::string Ours(int pages) {
  return std::string(SEALKIT_BENCH_SEALTOOL) + " stamp c" + std::to_string(pages) +
         ".pdf ours.pdf --force --page 1 --at 330,40 --size 120,120 --image seal.png "
         "--pfx key.p12 --pin-stdin < password.txt";
}

std::string Peer(int pages) {
  char position[128];
  std::snprintf(position, sizeof position, "1,%.3f,%.3f,%.3f,%.3f", kX / kMm,
                (kPageHeight - kY - kSide) / kMm, kSide / kMm, kSide / kMm);
  char image[128];
  std::snprintf(image, sizeof image, "0,0,%.3f,%.3f,seal.png", kSide / kMm, kSide / kMm);
  return "podofosign -in c" + std::to_string(pages) +
         ".pdf -out peer.pdf -cert cert.pem -pkey key.pem -digest sha256 -annot-units mm "
         "-annot-position " +
         position + " -annot-print -annot-image " + image + " >/dev/null";
}

std::string KeyOperation() {
  return std::string(SEALKIT_BENCH_SEALTOOL) +
         " pfx sign key.p12 short.txt short.sig --force --pin-stdin < password.txt";
}

void Round(benchmark::State& state, const std::string& name, const std::string& command) {
  Totals t;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove("ours.pdf");
    fs::remove("peer.pdf");
    const double cpu0 = ChildCpuSeconds();
    state.ResumeTiming();
    if (!Run(command)) {
      state.SkipWithError("the command failed");
      return;
    }
    state.PauseTiming();
    t.cpu += ChildCpuSeconds() - cpu0;
    ++t.rounds;
    state.ResumeTiming();
  }
  Totals& all = g_totals[name];
  all.cpu += t.cpu;
  all.rounds += t.rounds;
  state.counters["cpu_ms"] = benchmark::Counter(t.rounds ? 1e3 * t.cpu / t.rounds : 0);
}

double MeanMs(const std::string& name) {
  const Totals& t = g_totals[name];
  return t.rounds ? 1e3 * t.cpu / t.rounds : 0;
}

bool MakeInputs() {
  const std::string scripts = SEALKIT_BENCH_SCRIPTS;
  return Run("python3 " + scripts + "/contract_pdf.py c100.pdf 100") &&
         Run("python3 " + scripts + "/contract_pdf.py c1000.pdf 1000") &&
         Run("python3 " + scripts + "/seal_png.py seal.png 64") &&
         Run("OPENSSL_CONF=/dev/null openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem "
             "-subj /CN=bench/O=sealkit -days 30 -out cert.pem 2>/dev/null") &&
         Run(std::string("OPENSSL_CONF=/dev/null openssl pkcs12 -export -inkey key.pem -in "
                         "cert.pem -passout pass:") +
             kPassword + " -out key.p12") &&
         Run(std::string("echo ") + kPassword + " > password.txt") &&
         Run("echo a short file > short.txt");
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_support::EnterScratchFolder("sealkit-stamp-bench")) return 1;
  if (!MakeInputs()) return 1;

  const std::vector<int> sizes = {100, 1000};
  for (int pages : sizes) {
    const std::string work = "stamp_" + std::to_string(pages) + "p";
    const std::pair<std::string, std::string> runs[] = {{"sealtool", Ours(pages)},
                                                        {"podofosign", Peer(pages)}};
    for (const auto& run : runs) {
      const std::string name = work + "/" + run.first;
      const std::string command = run.second;
      benchmark::RegisterBenchmark(
          name.c_str(), [name, command](benchmark::State& state) { Round(state, name, command); })
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark(
      "key_operation/pfx_sign",
      [](benchmark::State& state) { Round(state, "key_operation/pfx_sign", KeyOperation()); })
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);

  // Five rounds of each by default.
  bench_support::RunShuffledRounds(argc, argv, 5);

  const double key = MeanMs("key_operation/pfx_sign");
  for (int pages : sizes) {
    const std::string work = "stamp_" + std::to_string(pages) + "p";
    const double ours = MeanMs(work + "/sealtool"), peer = MeanMs(work + "/podofosign");
    if (ours <= 0 || peer <= 0) continue;
    std::printf(
        "ratio %s: sealtool / podofosign = %.2f cpu (%.1f ms / %.1f ms; bar 1.50); "
        "beyond the key operation: %.1f ms (bar 50)\n",
        work.c_str(), ours / peer, ours, peer, ours - key);
  }
  const double small = MeanMs("stamp_100p/sealtool"), large = MeanMs("stamp_1000p/sealtool");
  if (small > 0 && large > 0) {
    std::printf("growth sealtool stamp: 1000 pages / 100 pages = %.2f (%.1f ms / %.1f ms)\n",
                large / small, large, small);
  }
  std::printf("key operation: sealtool pfx sign = %.1f ms cpu\n", key);
  fs::current_path("/");
  bench_support::RemoveScratchFolder();
  return 0;
}
