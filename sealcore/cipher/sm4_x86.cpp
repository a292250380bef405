#include "cipher/sm4_x86.h"

#include <cstring>

#include "platform/cpu_features.h"
#include "platform/secure_zero.h"
#include "platform/x86_intrinsics.h"

namespace sealcore {

// GCC's target pragmas compile the rounds once per engine; other compilers
// (and other processors) use the table code only.
#ifdef PLATFORM_X86_TARGET_INTRINSICS

// The SM4 S-box is an inversion in GF(2^8) between two affine maps, as the
// AES S-box is, and the two fields are isomorphic. So the SM4 S-box is the
// AES one (or GFNI's inversion) between affine maps over GF(2) that carry a
// byte into the AES field and back. The matrices were derived from the two
// S-boxes; the tests check each engine against OpenSSL's SM4.

// Byte tables of the AES-NI S-box and of the linear map, shared by the 128-
// and 256-bit engines: the affine maps into and out of the AES field as
// nibble tables (the constant folded into the low one), the inverse of
// ShiftRows, and rotations of every 32-bit word by whole bytes.
alignas(16) constexpr uint8_t kPreLow[16] = {0x3e, 0xb2, 0x0e, 0x82, 0xbb, 0x37, 0x8b, 0x07,
                                             0xa1, 0x2d, 0x91, 0x1d, 0x24, 0xa8, 0x14, 0x98};
alignas(16) constexpr uint8_t kPreHigh[16] = {0x00, 0xdc, 0x2e, 0xf2, 0xc5, 0x19, 0xeb, 0x37,
                                              0x08, 0xd4, 0x26, 0xfa, 0xcd, 0x11, 0xe3, 0x3f};
alignas(16) constexpr uint8_t kPostLow[16] = {0x6c, 0xd4, 0xa6, 0x1e, 0x52, 0xea, 0x98, 0x20,
                                              0x0b, 0xb3, 0xc1, 0x79, 0x35, 0x8d, 0xff, 0x47};
alignas(16) constexpr uint8_t kPostHigh[16] = {0x00, 0xe0, 0x50, 0xb0, 0x9d, 0x7d, 0xcd, 0x2d,
                                               0xc0, 0x20, 0x90, 0x70, 0x5d, 0xbd, 0x0d, 0xed};
alignas(16) constexpr uint8_t kInvShiftRows[16] = {0, 13, 10, 7,  4,  1, 14, 11,
                                                   8, 5,  2,  15, 12, 9, 6,  3};
alignas(16) constexpr uint8_t kRot8[16] = {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14};
alignas(16) constexpr uint8_t kRot16[16] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};
alignas(16) constexpr uint8_t kRot24[16] = {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12};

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
inline __m128i Table(const uint8_t* bytes) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline __m128i SubBytes(__m128i x) {
  x = Affine(x, Table(kPreLow), Table(kPreHigh));
  x = _mm_aesenclast_si128(_mm_shuffle_epi8(x, Table(kInvShiftRows)), _mm_setzero_si128());
  return Affine(x, Table(kPostLow), Table(kPostHigh));
}

#include "cipher/sm4_x86_rounds.inc"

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

#include "cipher/sm4_x86_rounds.inc"

}  // namespace gfni
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,vaes,aes")
namespace vaes_avx2 {

using Vec = __m256i;
inline Vec Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p)); }
inline void Store(uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
inline Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
inline Vec Xor3(Vec a, Vec b, Vec c) { return Xor(Xor(a, b), c); }
inline Vec Broadcast(uint32_t w) { return _mm256_set1_epi32(static_cast<int>(w)); }
// A 16-byte table in both 128-bit lanes.
inline Vec Both(const uint8_t* bytes) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The AES-NI engine's S-box, two lanes at a time with VAES.
inline Vec Affine(Vec x, Vec low, Vec high) {
  const Vec nibble = _mm256_set1_epi8(0x0f);
  const Vec lo = _mm256_and_si256(x, nibble);
  const Vec hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
  return Xor(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
}

inline Vec SubBytes(Vec x) {
  x = Affine(x, Both(kPreLow), Both(kPreHigh));
  x = _mm256_aesenclast_epi128(_mm256_shuffle_epi8(x, Both(kInvShiftRows)), _mm256_setzero_si256());
  return Affine(x, Both(kPostLow), Both(kPostHigh));
}

// As the 128-bit Linear: the rotations by 2 + 8k folded into one rotation by
// 2 of B ^ (B <<< 8) ^ (B <<< 16), whole-byte rotations as byte shuffles.
inline Vec Linear(Vec b) {
  const Vec rot8 = Both(kRot8), rot16 = Both(kRot16), rot24 = Both(kRot24);
  const Vec y = Xor3(b, _mm256_shuffle_epi8(b, rot8), _mm256_shuffle_epi8(b, rot16));
  const Vec y2 = _mm256_or_si256(_mm256_slli_epi32(y, 2), _mm256_srli_epi32(y, 30));
  return Xor3(b, _mm256_shuffle_epi8(b, rot24), y2);
}

inline void Transpose(Vec& a, Vec& b, Vec& c, Vec& d) {
  const Vec t0 = _mm256_unpacklo_epi32(a, b), t1 = _mm256_unpacklo_epi32(c, d);
  const Vec t2 = _mm256_unpackhi_epi32(a, b), t3 = _mm256_unpackhi_epi32(c, d);
  a = _mm256_unpacklo_epi64(t0, t1);
  b = _mm256_unpackhi_epi64(t0, t1);
  c = _mm256_unpacklo_epi64(t2, t3);
  d = _mm256_unpackhi_epi64(t2, t3);
}

#include "cipher/sm4_x86_wide_rounds.inc"

}  // namespace vaes_avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,gfni")
namespace gfni_avx512 {

using Vec = __m512i;
inline Vec Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void Store(uint8_t* p, Vec v) { _mm512_storeu_si512(p, v); }
inline Vec Xor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
// 0x96 is the truth table of a ^ b ^ c.
inline Vec Xor3(Vec a, Vec b, Vec c) { return _mm512_ternarylogic_epi32(a, b, c, 0x96); }
inline Vec Broadcast(uint32_t w) { return _mm512_set1_epi32(static_cast<int>(w)); }

// The GFNI engine's two-instruction S-box on 64 bytes at once.
inline Vec SubBytes(Vec x) {
  const Vec into = _mm512_set1_epi64(0x4c287db91a22505dLL);
  const Vec back = _mm512_set1_epi64(static_cast<long long>(0xf3ab34a974a6b589ULL));
  return _mm512_gf2p8affineinv_epi64_epi8(_mm512_gf2p8affine_epi64_epi8(x, into, 0x3e), back, 0xd3);
}

// AVX-512 rotates words directly: four rotations and two three-way XORs.
inline Vec Linear(Vec b) {
  return Xor3(Xor3(b, _mm512_rol_epi32(b, 2), _mm512_rol_epi32(b, 10)), _mm512_rol_epi32(b, 18),
              _mm512_rol_epi32(b, 24));
}

inline void Transpose(Vec& a, Vec& b, Vec& c, Vec& d) {
  const Vec t0 = _mm512_unpacklo_epi32(a, b), t1 = _mm512_unpacklo_epi32(c, d);
  const Vec t2 = _mm512_unpackhi_epi32(a, b), t3 = _mm512_unpackhi_epi32(c, d);
  a = _mm512_unpacklo_epi64(t0, t1);
  b = _mm512_unpackhi_epi64(t0, t1);
  c = _mm512_unpacklo_epi64(t2, t3);
  d = _mm512_unpackhi_epi64(t2, t3);
}

#include "cipher/sm4_x86_wide_rounds.inc"

}  // namespace gfni_avx512
#pragma GCC pop_options

bool Sm4VectorEngineAvailable(Sm4VectorEngine engine) {
  const platform::CpuFeatureSet& cpu = platform::CpuFeatures();
  switch (engine) {
    case Sm4VectorEngine::kVaesAvx2:
      return cpu.vaes && cpu.avx2 && cpu.aesni;
    case Sm4VectorEngine::kGfniAvx512:
      return cpu.gfni && cpu.avx512f && cpu.avx512bw;
    case Sm4VectorEngine::kAesni:
      return cpu.aesni && cpu.ssse3;
    case Sm4VectorEngine::kGfni:
      return cpu.gfni && cpu.ssse3;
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
    case Sm4VectorEngine::kVaesAvx2:
      return vaes_avx2::Blocks(rk, step, buf, blocks);
    case Sm4VectorEngine::kGfniAvx512:
      return gfni_avx512::Blocks(rk, step, buf, blocks);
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
      Sm4VectorEngineAvailable(Sm4VectorEngine::kGfniAvx512) ? Sm4VectorEngine::kGfniAvx512
      : Sm4VectorEngineAvailable(Sm4VectorEngine::kVaesAvx2) ? Sm4VectorEngine::kVaesAvx2
      : Sm4VectorEngineAvailable(Sm4VectorEngine::kGfni)     ? Sm4VectorEngine::kGfni
      : Sm4VectorEngineAvailable(Sm4VectorEngine::kAesni)    ? Sm4VectorEngine::kAesni
                                                             : Sm4VectorEngine::kNone;
  return best;
}

}  // namespace sealcore
