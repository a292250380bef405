// Loads and stores of 16-, 32- and 64-bit words at any address in a stated byte
// order, whatever the processor's own. Compilers turn each into a single
// load or store (with a byte swap where the orders differ).
#ifndef PLATFORM_BYTE_ORDER_H
#define PLATFORM_BYTE_ORDER_H

#include <cstdint>

namespace platform {

inline uint16_t Load16Le(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline uint16_t Load16Be(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

inline uint32_t Load32Le(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t Load32Be(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void Store32Le(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

inline void Store32Be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline uint64_t Load64Be(const uint8_t* p) { return uint64_t(Load32Be(p)) << 32 | Load32Be(p + 4); }

inline void Store64Be(uint8_t* p, uint64_t v) {
  Store32Be(p, uint32_t(v >> 32));
  Store32Be(p + 4, uint32_t(v));
}

}  // namespace platform

#endif
