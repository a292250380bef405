#include "sealcore/cipher/sm4_aesni.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define SEALCORE_HAVE_AESNI_PATH 1
#include <immintrin.h>
#endif

namespace sealcore {

#ifdef SEALCORE_HAVE_AESNI_PATH
namespace {

#define SM4_TARGET __attribute__((target("aes,ssse3"), always_inline)) inline

// The SM4 S-box is an inversion in GF(2^8) wrapped in affine maps, as the AES
// S-box is; the two fields are isomorphic. So
//   S_sm4(x) = Post(S_aes(Pre(x)))
// with Pre and Post affine over GF(2): Pre maps x through SM4's input affine
// map into the AES field, Post undoes the AES output affine map, maps back
// and applies SM4's output affine map. Each is applied as two 16-entry
// nibble tables (the constant folded into the low one). The tables were
// derived from the two S-boxes; the tests check the cipher against OpenSSL.
SM4_TARGET __m128i PreLow() {
  return _mm_setr_epi8(0x3e, (char)0xb2, 0x0e, (char)0x82, (char)0xbb, 0x37, (char)0x8b, 0x07,
                       (char)0xa1, 0x2d, (char)0x91, 0x1d, 0x24, (char)0xa8, 0x14, (char)0x98);
}
SM4_TARGET __m128i PreHigh() {
  return _mm_setr_epi8(0x00, (char)0xdc, 0x2e, (char)0xf2, (char)0xc5, 0x19, (char)0xeb, 0x37,
                       0x08, (char)0xd4, 0x26, (char)0xfa, (char)0xcd, 0x11, (char)0xe3, 0x3f);
}
SM4_TARGET __m128i PostLow() {
  return _mm_setr_epi8(0x6c, (char)0xd4, (char)0xa6, 0x1e, 0x52, (char)0xea, (char)0x98, 0x20,
                       0x0b, (char)0xb3, (char)0xc1, 0x79, 0x35, (char)0x8d, (char)0xff, 0x47);
}
SM4_TARGET __m128i PostHigh() {
  return _mm_setr_epi8(0x00, (char)0xe0, 0x50, (char)0xb0, (char)0x9d, 0x7d, (char)0xcd, 0x2d,
                       (char)0xc0, 0x20, (char)0x90, 0x70, 0x5d, (char)0xbd, 0x0d, (char)0xed);
}

SM4_TARGET __m128i Affine(__m128i x, __m128i low, __m128i high) {
  const __m128i nibble = _mm_set1_epi8(0x0f);
  const __m128i lo = _mm_and_si128(x, nibble);
  const __m128i hi = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
  return _mm_xor_si128(_mm_shuffle_epi8(low, lo), _mm_shuffle_epi8(high, hi));
}

// AESENCLAST applies ShiftRows after SubBytes; permuting the bytes by its
// inverse first leaves every byte in place.
SM4_TARGET __m128i SubBytes(__m128i x) {
  const __m128i invShiftRows = _mm_setr_epi8(0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3);
  x = Affine(x, PreLow(), PreHigh());
  x = _mm_aesenclast_si128(_mm_shuffle_epi8(x, invShiftRows), _mm_setzero_si128());
  return Affine(x, PostLow(), PostHigh());
}

// L(B) = B ^ (B <<< 2) ^ (B <<< 10) ^ (B <<< 18) ^ (B <<< 24), with the
// three rotations by 2 + 8k folded into one rotation by 2 of B ^ (B <<< 8)
// ^ (B <<< 16); rotations by whole bytes are byte shuffles.
SM4_TARGET __m128i Linear(__m128i b) {
  const __m128i rot8 = _mm_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14);
  const __m128i rot16 = _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
  const __m128i rot24 = _mm_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12);
  const __m128i y = _mm_xor_si128(_mm_xor_si128(b, _mm_shuffle_epi8(b, rot8)),
                                  _mm_shuffle_epi8(b, rot16));
  const __m128i y2 = _mm_or_si128(_mm_slli_epi32(y, 2), _mm_srli_epi32(y, 30));
  return _mm_xor_si128(_mm_xor_si128(b, _mm_shuffle_epi8(b, rot24)), y2);
}

// Word i of four blocks into one vector, and back: a 4x4 transpose of words.
SM4_TARGET void Transpose(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
  const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t1);
  b = _mm_unpackhi_epi64(t0, t1);
  c = _mm_unpacklo_epi64(t2, t3);
  d = _mm_unpackhi_epi64(t2, t3);
}

// Two groups of four blocks per pass, so that one group's AES and shuffle
// latencies overlap the other's.
constexpr int kGroups = 2;

SM4_TARGET void EightBlocks(const uint32_t* rk, int step, uint8_t* buf) {
  __m128i x[kGroups][4];
  for (int g = 0; g < kGroups; ++g) {
    for (int i = 0; i < 4; ++i) {
      x[g][i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 64 * g + 16 * i));
    }
    Transpose(x[g][0], x[g][1], x[g][2], x[g][3]);
  }
  for (int r = 0; r < 32; r += 4) {
    for (int i = 0; i < 4; ++i) {
      const __m128i k = _mm_set1_epi32(static_cast<int>(rk[step * (r + i)]));
      for (int g = 0; g < kGroups; ++g) {
        const __m128i t = _mm_xor_si128(
            _mm_xor_si128(x[g][(i + 1) & 3], x[g][(i + 2) & 3]), _mm_xor_si128(x[g][(i + 3) & 3], k));
        x[g][i] = _mm_xor_si128(x[g][i], Linear(SubBytes(t)));
      }
    }
  }
  // The output is X35, X34, X33, X32: the last four words in reverse.
  for (int g = 0; g < kGroups; ++g) {
    __m128i a = x[g][3], b = x[g][2], c = x[g][1], d = x[g][0];
    Transpose(a, b, c, d);
    __m128i* out = reinterpret_cast<__m128i*>(buf + 64 * g);
    _mm_storeu_si128(out, a);
    _mm_storeu_si128(out + 1, b);
    _mm_storeu_si128(out + 2, c);
    _mm_storeu_si128(out + 3, d);
  }
}

#undef SM4_TARGET

}  // namespace

bool Sm4AesniAvailable() {
  static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
  return available;
}

__attribute__((target("aes,ssse3"))) size_t Sm4AesniBlocks(const uint32_t* rk, int step,
                                                           uint8_t* buf, size_t blocks) {
  constexpr size_t kPerPass = 4 * kGroups;
  size_t done = 0;
  for (; blocks - done >= kPerPass; done += kPerPass) EightBlocks(rk, step, buf + 16 * done);
  return done;
}

#else

bool Sm4AesniAvailable() { return false; }
size_t Sm4AesniBlocks(const uint32_t*, int, uint8_t*, size_t) { return 0; }

#endif

}  // namespace sealcore
