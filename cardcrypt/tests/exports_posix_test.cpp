// libcardcrypt.so's dynamic symbol table, as nm lists it: the names it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every name the library's hosts bind to, by family.
const std::set<std::string> kUtilityAndDesNames = {
    "AscToBcd", "BcdToAsc",  "data_xor_char", "data_xor_unchar", "str_xor",  "reverseData",
    "Des",      "_Des",      "Des3",          "_Des3",           "Des3_ECB", "Des3_CBC",
    "MacTC8",   "MacTC16",   "Mac16",         "Common_MAC",      "SSSE_Mac", "CheckSums",
    "VSDC_MAC", "EncryTC16", "SSSE_Encry",    "SessKey",         "Son01"};
// These names may be visible but are not required; only the first set must all be present.
const std::set<std::string> kRsaAndSha1Names = {
    "GenRSAKey", "RSA_Encrypt", "RSA_Decrypt", "RSA_Sign", "SHA1", "SHA1_byte", "SHA1_Algo"};

// Runs nm on the quoted path and keeps the third field of each line that has at least three
// fields. If popen fails, it returns an empty set, which the test's ASSERT then reports.
std::set<std::string> DefinedDynamicSymbols(const char* library) {
  const std::string command = std::string("nm -D --defined-only '") + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::set<std::string> names;
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

// Checks both directions: each required name is present, and every visible name belongs to one of
// the two sets. CARDCRYPT_LIBRARY gives the library's path.
TEST(CardcryptLibrary, ShowsOnlyItsExports) {
  const std::set<std::string> shown = DefinedDynamicSymbols(CARDCRYPT_LIBRARY);
  ASSERT_FALSE(shown.empty()) << "nm found no symbols in " << CARDCRYPT_LIBRARY;
  for (const std::string& name : kUtilityAndDesNames) {
    EXPECT_TRUE(shown.count(name)) << name << " is not exported";
  }
  for (const std::string& name : shown) {
    EXPECT_TRUE(kUtilityAndDesNames.count(name) || kRsaAndSha1Names.count(name))
        << name << " is visible but is no export";
  }
}

}  // namespace
