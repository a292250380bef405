// The shared library as a host sees it: the record's layout is the same in
// C. (Which names it shows is checked against sealcore.def by
// library_names_test.py, on every system.)
#include <gtest/gtest.h>

#include "sealcore.h"

namespace {

extern "C" int SealcoreHeaderCompilesAsC(void);

TEST(Exports, RecordLayoutIsTheSameInC) { EXPECT_EQ(SealcoreHeaderCompilesAsC(), 14400); }

}  // namespace
