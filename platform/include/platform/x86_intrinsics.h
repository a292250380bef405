// The x86 vector intrinsics for code that builds single functions for
// instruction sets beyond the build's baseline with GCC's target pragmas and
// attributes, while the rest of the program runs on any processor.
//
// PLATFORM_X86_TARGET_INTRINSICS is defined, and <immintrin.h> included,
// where that works: GCC on x86. Elsewhere (other processors, Clang) the
// engines that need it fall back to their portable code.
#ifndef SEALKIT_PLATFORM_X86_INTRINSICS_H
#define SEALKIT_PLATFORM_X86_INTRINSICS_H

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__)
#define PLATFORM_X86_TARGET_INTRINSICS 1
// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector,
// which its own -Wuninitialized then reports inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#endif
