// libcardcrypt.so's dynamic symbol table, as nm lists it: the names it shows
// and the ones it needs.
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
const std::set<std::string> kRsaAndSha1Names = {
    "GenRSAKey", "RSA_Encrypt", "RSA_Decrypt", "RSA_Sign", "SHA1", "SHA1_byte", "SHA1_Algo"};

// The names of the library's dynamic symbol table that nm lists with
// |which| (--defined-only or --undefined-only).
std::set<std::string> DynamicSymbols(const char* library, const char* which) {
  const std::string command = std::string("nm -D ") + which + " '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::set<std::string> names;
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string first, second, third;
    if (!(fields >> first >> second)) continue;
    // Defined symbols come as address, type, name; undefined ones have no
    // address.
    names.insert(fields >> third ? third : second);
  }
  pclose(pipe);
  return names;
}

std::set<std::string> DefinedDynamicSymbols(const char* library) {
  return DynamicSymbols(library, "--defined-only");
}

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

// Thread storage with a destructor makes the compiler register it through
// __cxa_thread_atexit, so that the thread's end calls into the library; in a
// DLL of mingw's POSIX thread model that call crashes. The library must
// register nothing.
TEST(CardcryptLibrary, RunsNoCodeAtAThreadsEnd) {
  const std::set<std::string> needed = DynamicSymbols(CARDCRYPT_LIBRARY, "--undefined-only");
  ASSERT_FALSE(needed.empty()) << "nm found no undefined symbols in " << CARDCRYPT_LIBRARY;
  for (const std::string& name : needed) {
    EXPECT_EQ(name.find("__cxa_thread_atexit"), std::string::npos) << name;
  }
}

}  // namespace
