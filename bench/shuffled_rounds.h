// How the benchmarks that compare two programs run their rounds: each one
// several times by default, in shuffled order, so that a change in the
// machine's load during the run falls on both sides of a pair alike.
#ifndef SEALKIT_BENCH_SHUFFLED_ROUNDS_H
#define SEALKIT_BENCH_SHUFFLED_ROUNDS_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench_support {

// Runs the registered benchmarks |repetitions| times each, interleaved at
// random. Flags given on the command line come later and win (scripts/bench
// asks for five repetitions).
inline void RunShuffledRounds(int argc, char** argv, int repetitions) {
  std::vector<char*> args(argv, argv + argc);
  std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repeat.data(), interleave.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

}  // namespace bench_support

#endif
