#include "platform/byte_order.h"

#include <gtest/gtest.h>

namespace {

// Every 16-bit value, from its two bytes written by their arithmetic weight
// (low byte v % 256, high byte v / 256), at an odd address.
TEST(ByteOrder, Load16EveryValueAtAnOddAddress) {
  uint8_t buf[3] = {};
  for (uint32_t v = 0; v <= 0xffff; ++v) {
    const uint8_t low = uint8_t(v % 256), high = uint8_t(v / 256);
    buf[1] = low;
    buf[2] = high;
    ASSERT_EQ(platform::Load16Le(buf + 1), v) << "little-endian " << v;
    buf[1] = high;
    buf[2] = low;
    ASSERT_EQ(platform::Load16Be(buf + 1), v) << "big-endian " << v;
  }
}

}  // namespace
