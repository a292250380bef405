#include "sealcore/cipher/sm4_x86.h"

// GCC's target pragmas compile the rounds once per engine; other compilers
// (and other processors) use the table code only.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__)
#define SEALCORE_SM4_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace sealcore {

#ifdef SEALCORE_SM4_X86

// The SM4 S-box is an inversion in GF(2^8) between two affine maps, as the
// AES S-box is, and the two fields are isomorphic. So the SM4 S-box is the
// AES one (or GFNI's inversion) between affine maps over GF(2) that carry a
// byte into the AES field and back. The matrices were derived from the two
// S-boxes; the tests check each engine against OpenSSL's SM4.

#pragma GCC push_options
#pragma GCC target("aes,ssse3")
namespace aesni {

// An affine map as two 16-entry nibble tables (the constant folded into the
// low one).
inline __m128i Affine(__m128i x, __m128i low, __m128i high) {
  const __m128i nibble = _mm_set1_epi8(0x0f);
  const __m128i lo = _mm_and_si128(x, nibble);
  const __m128i hi = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
  return _mm_xor_si128(_mm_shuffle_epi8(low, lo), _mm_shuffle_epi8(high, hi));
}

// AESENCLAST applies ShiftRows after SubBytes; permuting the bytes by its
// inverse first leaves every byte in place.
inline __m128i SubBytes(__m128i x) {
  const __m128i preLow =
      _mm_setr_epi8(0x3e, (char)0xb2, 0x0e, (char)0x82, (char)0xbb, 0x37, (char)0x8b, 0x07,
                    (char)0xa1, 0x2d, (char)0x91, 0x1d, 0x24, (char)0xa8, 0x14, (char)0x98);
  const __m128i preHigh =
      _mm_setr_epi8(0x00, (char)0xdc, 0x2e, (char)0xf2, (char)0xc5, 0x19, (char)0xeb, 0x37, 0x08,
                    (char)0xd4, 0x26, (char)0xfa, (char)0xcd, 0x11, (char)0xe3, 0x3f);
  const __m128i postLow =
      _mm_setr_epi8(0x6c, (char)0xd4, (char)0xa6, 0x1e, 0x52, (char)0xea, (char)0x98, 0x20, 0x0b,
                    (char)0xb3, (char)0xc1, 0x79, 0x35, (char)0x8d, (char)0xff, 0x47);
  const __m128i postHigh =
      _mm_setr_epi8(0x00, (char)0xe0, 0x50, (char)0xb0, (char)0x9d, 0x7d, (char)0xcd, 0x2d,
                    (char)0xc0, 0x20, (char)0x90, 0x70, 0x5d, (char)0xbd, 0x0d, (char)0xed);
  const __m128i invShiftRows = _mm_setr_epi8(0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3);
  x = Affine(x, preLow, preHigh);
  x = _mm_aesenclast_si128(_mm_shuffle_epi8(x, invShiftRows), _mm_setzero_si128());
  return Affine(x, postLow, postHigh);
}

#include "sealcore/cipher/sm4_x86_rounds.inc"

}  // namespace aesni
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("gfni,ssse3")
namespace gfni {

// GF2P8AFFINEQB applies a bit matrix and a constant to every byte;
// GF2P8AFFINEINVQB does the same to the byte's inverse in the AES field. So
// the whole S-box is two instructions: into the AES field, then invert and
// map back with SM4's output map (whose constant is 0xD3).
inline __m128i SubBytes(__m128i x) {
  const __m128i into = _mm_set1_epi64x(0x4c287db91a22505dLL);
  const __m128i back = _mm_set1_epi64x(static_cast<long long>(0xf3ab34a974a6b589ULL));
  return _mm_gf2p8affineinv_epi64_epi8(_mm_gf2p8affine_epi64_epi8(x, into, 0x3e), back, 0xd3);
}

#include "sealcore/cipher/sm4_x86_rounds.inc"

}  // namespace gfni
#pragma GCC pop_options

namespace {

bool HasGfni() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (c & bit_GFNI) &&
         __builtin_cpu_supports("ssse3");
}

}  // namespace

bool Sm4VectorEngineAvailable(Sm4VectorEngine engine) {
  static const bool aesni = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
  static const bool gfni = HasGfni();
  switch (engine) {
    case Sm4VectorEngine::kAesni:
      return aesni;
    case Sm4VectorEngine::kGfni:
      return gfni;
    default:
      return true;
  }
}

size_t Sm4VectorBlocks(Sm4VectorEngine engine, const uint32_t* rk, int step, uint8_t* buf,
                       size_t blocks) {
  switch (engine) {
    case Sm4VectorEngine::kAesni:
      return aesni::Blocks(rk, step, buf, blocks);
    case Sm4VectorEngine::kGfni:
      return gfni::Blocks(rk, step, buf, blocks);
    default:
      return 0;
  }
}

#else

bool Sm4VectorEngineAvailable(Sm4VectorEngine engine) { return engine == Sm4VectorEngine::kNone; }
size_t Sm4VectorBlocks(Sm4VectorEngine, const uint32_t*, int, uint8_t*, size_t) { return 0; }

#endif

Sm4VectorEngine Sm4BestVectorEngine() {
  static const Sm4VectorEngine best =
      Sm4VectorEngineAvailable(Sm4VectorEngine::kGfni)    ? Sm4VectorEngine::kGfni
      : Sm4VectorEngineAvailable(Sm4VectorEngine::kAesni) ? Sm4VectorEngine::kAesni
                                                          : Sm4VectorEngine::kNone;
  return best;
}

}  // namespace sealcore
