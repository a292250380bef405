#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
CpuFeatureSet Detect() {
  // The detection may run from another library's static initialiser, before
  // the compiler's own start-up code has filled in what
  // __builtin_cpu_supports reads.
  __builtin_cpu_init();
  CpuFeatureSet f;
  // __builtin_cpu_supports checks the system's support (XSAVE) as well as
  // the processor's for the wide registers, which a bare CPUID bit does not.
  f.ssse3 = __builtin_cpu_supports("ssse3");
  f.aesni = __builtin_cpu_supports("aes");
  f.avx2 = __builtin_cpu_supports("avx2");
  f.avx512f = __builtin_cpu_supports("avx512f");
  f.avx512bw = __builtin_cpu_supports("avx512bw");
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // SSE2 from leaf 1's bit alone: it matters to the 32-bit builds, whose
  // baseline, the i686, may lack it, and every system those run on saves
  // its registers (FXSAVE) for programs.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) f.sse2 = (edx & bit_SSE2) != 0;
  // Clang 14's __builtin_cpu_supports cannot name VAES or ADX, so leaf 7 of
  // CPUID is read for them and for the other bits of that leaf. None of
  // these needs more of the system than the flags above already check:
  // MULX, RORX and ADCX work on general registers, and the users of GFNI and
  // VAES also ask for SSSE3, AVX2 or AVX-512.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    f.bmi2 = (ebx & bit_BMI2) != 0;
    f.adx = (ebx & bit_ADX) != 0;
    f.gfni = (ecx & bit_GFNI) != 0;
    f.vaes = (ecx & bit_VAES) != 0;
  }
  return f;
}
#else
CpuFeatureSet Detect() { return {}; }
#endif

}  // namespace

const CpuFeatureSet& CpuFeatures() {
  static const CpuFeatureSet features = Detect();
  return features;
}

}  // namespace platform
