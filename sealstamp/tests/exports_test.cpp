// The shared library as a host links it: its exports and nothing else
// (qpdf, libpng, giflib and our internals stay hidden), and a header that
// C compiles.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

const std::set<std::string> kInterface = {"SealstampStampFile", "SealstampResultText"};

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  FILE* p = popen(("nm -D --defined-only " + library).c_str(), "r");
  if (p == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    char address[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  pclose(p);
  return names;
}

TEST(StampExports, OnlyInterfaceNamesAreVisible) {
  EXPECT_EQ(DefinedDynamicSymbols(SEALSTAMP_LIBRARY), kInterface);
}

extern "C" int SealstampHeaderCompilesAsC(void);

TEST(StampExports, HeaderCompilesAsC) { EXPECT_EQ(SealstampHeaderCompilesAsC(), -14); }

}  // namespace
