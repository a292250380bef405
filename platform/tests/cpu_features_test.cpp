#include "platform/cpu_features.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The "flags" of the first processor in /proc/cpuinfo; empty where there
// is none. Linux lists a flag only when the processor has it and the kernel
// lets programs use it (it drops the AVX and AVX-512 flags when it does not
// save those registers), which is what CpuFeatures() reports.
std::set<std::string> KernelFlags() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string w; words >> w;) flags.insert(w);
    return flags;
  }
  return {};
}

struct FlagCase {
  const char* kernelName;
  bool platform::CpuFeatureSet::*member;
};

constexpr FlagCase kFlags[] = {
    {"sse2", &platform::CpuFeatureSet::sse2},
    {"ssse3", &platform::CpuFeatureSet::ssse3},
    {"aes", &platform::CpuFeatureSet::aesni},
    {"avx2", &platform::CpuFeatureSet::avx2},
    {"bmi2", &platform::CpuFeatureSet::bmi2},
    {"adx", &platform::CpuFeatureSet::adx},
    {"gfni", &platform::CpuFeatureSet::gfni},
    {"vaes", &platform::CpuFeatureSet::vaes},
    {"avx512f", &platform::CpuFeatureSet::avx512f},
    {"avx512bw", &platform::CpuFeatureSet::avx512bw},
};

// On other processors every flag is false.
TEST(CpuFeatures, AgreesWithTheKernelsFlags) {
#if defined(__x86_64__) || defined(__i386__)
  const std::set<std::string> flags = KernelFlags();
  if (flags.empty()) GTEST_SKIP() << "no flags in /proc/cpuinfo";
#else
  const std::set<std::string> flags;
#endif
  const platform::CpuFeatureSet& cpu = platform::CpuFeatures();
  for (const FlagCase& f : kFlags) {
    EXPECT_EQ(cpu.*f.member, flags.count(f.kernelName) == 1) << f.kernelName;
  }
}

}  // namespace
