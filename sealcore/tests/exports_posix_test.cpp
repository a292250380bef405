// The ELF library's dynamic symbol table, as nm lists it: nothing but the
// interface is visible, and what this build must provide is there.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Every name the library may export; anything else visible is a leak of
// internals that hosts could bind to by accident.
const std::set<std::string> kInterface = {"QENCreateSIGN",
                                          "QENExtractSignInfo",
                                          "QENExtractSignInfoItem",
                                          "QENExtractAllSignInfo",
                                          "QENCodeBuffer",
                                          "QENDecodeBuffer",
                                          "QENEncodeBinToBase64",
                                          "QENDecodeBase64ToBin",
                                          "QENCompress",
                                          "QENUncompress",
                                          "QENUkeyCheckEKeyExist",
                                          "QENUkeyConnect",
                                          "QENUkeyVerifyPin",
                                          "QENUkeyDisconnect",
                                          "QENUkeyGetPubCert",
                                          "QENUkeyReadSignInfo",
                                          "QENUkeyWriteSignInfo",
                                          "QENUkeyDeleteSignInfo",
                                          "QENUkeyGetSerialNumber",
                                          "QENUkeySignature",
                                          "QENPfxSignature",
                                          "QENVerifySignData",
                                          "QENGetPubCert",
                                          "QENHash",
                                          "QENHash2",
                                          "QENZip",
                                          "QENUnzip"};

// What this build must provide.
const std::set<std::string> kRequired = {
    "QENCreateSIGN",          "QENExtractSignInfo",    "QENCodeBuffer", "QENDecodeBuffer",
    "QENEncodeBinToBase64",   "QENDecodeBase64ToBin",  "QENCompress",   "QENUncompress",
    "QENExtractSignInfoItem", "QENExtractAllSignInfo", "QENHash",       "QENHash2"};

// Runs nm and keeps the third field of each line that splits into address, type and name. Lines
// with fewer fields are skipped. A failed popen gives an empty set.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  const std::string cmd = "nm -D --defined-only " + library;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[512];
  // fgets reads at most 511 characters per call, so each symbol line is parsed on its own.
  while (fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
  }
  pclose(p);
  return names;
}

// Two directions are checked: every visible name must belong to kInterface, and every kRequired
// name must be visible. Names that are in kInterface but not in kRequired may be present or
// absent.
TEST(Exports, OnlyInterfaceNamesAreVisible) {
  const auto names = DefinedDynamicSymbols(SEALCORE_LIBRARY);
  // Without this, an empty listing (failed popen or no output) would pass the first loop
  // unchecked.
  ASSERT_FALSE(names.empty());
  for (const auto& n : names) EXPECT_TRUE(kInterface.count(n)) << "unexpected export " << n;
  for (const auto& n : kRequired) EXPECT_TRUE(names.count(n)) << "missing export " << n;
}

}  // namespace
