#include <windows.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support/scoped_locale.h"

namespace test_support {
namespace {

struct CodeSetPages {
  const char* code_set;  // as a locale name spells it, lower case, no "-"
  std::vector<unsigned> pages;
};

// A locale name without a code set ("C", "POSIX") reads as UTF-8, as the
// POSIX converters take it; no pages listed: any will do (see the header).
const CodeSetPages kCodeSets[] = {
    {"utf8", {}},
    {"gb18030", {54936, 936}},
    {"gbk", {936}},
};

std::string CodeSetOf(const std::string& name) {
  const size_t dot = name.find('.');
  std::string code_set = dot == std::string::npos ? "utf8" : name.substr(dot + 1);
  code_set.erase(std::remove(code_set.begin(), code_set.end(), '-'), code_set.end());
  for (char& c : code_set) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return code_set;
}

}  // namespace

ScopedLocale::ScopedLocale(const char* name) {
  const std::string code_set = CodeSetOf(name);
  const unsigned page = GetACP();
  for (const CodeSetPages& entry : kCodeSets) {
    if (code_set != entry.code_set) continue;
    if (entry.pages.empty() ||
        std::find(entry.pages.begin(), entry.pages.end(), page) != entry.pages.end()) {
      return;
    }
    throw std::runtime_error("the test needs the narrow code set of " + std::string(name) +
                             " (ANSI code page " + std::to_string(entry.pages.front()) +
                             "), but the process runs in code page " + std::to_string(page) +
                             "; under wine start it with LC_ALL=zh_CN.UTF-8 for 936");
  }
  throw std::runtime_error("no ANSI code page is known for the locale " + std::string(name));
}

ScopedLocale::~ScopedLocale() = default;

}  // namespace test_support
