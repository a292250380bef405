// The code page cases that need Windows: the ANSI code page is the
// system's, fixed when the process starts (under wine by its locale, which
// the test's environment sets), so the cases are those of the page in force.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_set_choice.h"
#include "platform/codepage.h"

namespace platform_test {

std::vector<std::string> CodeSetsUnderTest() { return {platform::NarrowCodeSet()}; }

struct ScopedCodeSet::Saved {};

ScopedCodeSet::ScopedCodeSet(const std::string&) {}
ScopedCodeSet::~ScopedCodeSet() = default;

}  // namespace platform_test

namespace {

struct ConvertCase {
  std::string narrow;
  std::string utf8;
};

// Narrow forms printed by Python's str.encode for the code page; "?" where
// Python's codec cannot encode the character, which Windows would turn into
// a best-fit look-alike (¢ into the full-width ￠ in 936, Ā into A in 1252)
// without WC_NO_BEST_FIT_CHARS.
struct PageCases {
  UINT code_page;
  const char* name;
  std::vector<ConvertCase> both_ways;
  std::vector<ConvertCase> to_narrow;
};

const PageCases kPages[] = {
    {936,
     "CP936",
     {{"\xd5\xc5\xc8\xfd", "\xe5\xbc\xa0\xe4\xb8\x89"},  // 张三
      {"caf\xa8\xa6", "caf\xc3\xa9"}},
     {{"?", "\xc2\xa2"},              // ¢
      {"a?z", "a\xf0\x9f\x98\x80z"},  // 😀
      {"a?z", "a\xffz"}}},            // invalid UTF-8
    {1252,
     "CP1252",
     {{"caf\xe9", "caf\xc3\xa9"}, {"\xa2", "\xc2\xa2"}},
     {{"?", "\xc4\x80"},                       // Ā
      {"a??z", "a\xe5\xbc\xa0\xe4\xb8\x89z"},  // 张三
      {"a?z", "a\xffz"}}},
};

const PageCases* CasesInForce() {
  for (const PageCases& page : kPages) {
    if (page.code_page == GetACP()) return &page;
  }
  return nullptr;
}

TEST(CodePage, ConvertsInTheAnsiCodePage) {
  const PageCases* page = CasesInForce();
  if (!page) {
    GTEST_SKIP() << "no cases for ANSI code page " << GetACP()
                 << " (under wine LC_ALL=zh_CN.UTF-8 gives 936, en_US.UTF-8 1252)";
  }
  EXPECT_EQ(platform::NarrowCodeSet(), page->name);
  for (const ConvertCase& c : page->both_ways) {
    EXPECT_EQ(platform::NarrowToUtf8(c.narrow), c.utf8) << c.utf8;
    EXPECT_EQ(platform::Utf8ToNarrow(c.utf8), c.narrow) << c.utf8;
  }
  for (const ConvertCase& c : page->to_narrow) {
    EXPECT_EQ(platform::Utf8ToNarrow(c.utf8), c.narrow) << c.utf8;
  }
}

}  // namespace
