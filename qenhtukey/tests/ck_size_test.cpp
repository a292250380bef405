// FitSize, the check every size passes on its way into a CK_ULONG. Windows'
// 32-bit CK_ULONG is the case that matters; uint32_t stands in for it here,
// so that the refusals show on every system.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ck_size.h"

namespace {

using qenhtukey::FitSize;

struct SizeCase {
  uint64_t size;
  bool fits32;
};

TEST(FitSize, RefusesWhatA32BitCkUlongCannotHold) {
  const SizeCase cases[] = {
      {0, true},
      {65536, true},
      {0xFFFFFFFFu, true},
      {0x100000000u, false},
      {0xFFFFFFFFFFFFFFFFu, false},
  };
  for (const SizeCase& c : cases) {
    // A size_t of 32 bits cannot carry the larger values at all.
    if (c.size > std::numeric_limits<size_t>::max()) continue;
    uint32_t out = 7;
    EXPECT_EQ(c.fits32, FitSize<uint32_t>(static_cast<size_t>(c.size), &out)) << c.size;
    EXPECT_EQ(c.fits32 ? static_cast<uint32_t>(c.size) : 7u, out) << c.size;
  }
}

TEST(FitSize, TakesEverySizeThatThisSystemsCkUlongHolds) {
  CK_ULONG out = 0;
  const size_t largest = std::numeric_limits<CK_ULONG>::max() < std::numeric_limits<size_t>::max()
                             ? static_cast<size_t>(std::numeric_limits<CK_ULONG>::max())
                             : std::numeric_limits<size_t>::max();
  EXPECT_TRUE(FitSize(largest, &out));
  EXPECT_EQ(largest, static_cast<size_t>(out));
  if (largest < std::numeric_limits<size_t>::max()) {
    EXPECT_FALSE(FitSize(largest + 1, &out));
  }
}

}  // namespace
