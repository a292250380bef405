// The processor's optional instruction sets, as the engines that choose
// between a portable path and an x86 one need to know them. A flag is true
// when the processor has the instructions and the system lets them run: the
// AVX2 and AVX-512 flags also say that the system saves those registers.
// GFNI and VAES are the processor's alone; their 256- and 512-bit forms are
// usable only together with avx2 or avx512f. On processors other than x86,
// and in builds for them, every flag is false.
#ifndef SEALKIT_PLATFORM_CPU_FEATURES_H
#define SEALKIT_PLATFORM_CPU_FEATURES_H

namespace platform {

struct CpuFeatureSet {
  bool sse2 = false;  // always true on x86-64, whose baseline it is
  bool ssse3 = false;
  bool aesni = false;  // AESENC and its kin on 128-bit registers
  bool avx2 = false;
  bool bmi2 = false;  // MULX and RORX among others
  bool adx = false;   // ADCX and ADOX
  bool gfni = false;
  bool vaes = false;
  bool avx512f = false;
  bool avx512bw = false;
};

// What this processor offers, found on the first call and the same for the
// life of the process.
const CpuFeatureSet& CpuFeatures();

}  // namespace platform

#endif
