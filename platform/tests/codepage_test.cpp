#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "scoped_locale.h"

namespace {

struct CodeSetCase {
  const char* locale;
  const char* codeSet;
};

TEST(NarrowCodeSet, FollowsTheEnvironment) {
  const CodeSetCase cases[] = {
      {"C", "UTF-8"},  // plain ASCII is taken as UTF-8
      {"POSIX", "UTF-8"},
      {"C.UTF-8", "UTF-8"},
      {"zh_CN.GB18030", "GB18030"},  // not installed here: named by the variable
      {"en_US.ISO-8859-1@euro", "ISO-8859-1"},
      {"xx_XX.NO-SUCH-SET", "UTF-8"},  // unknown to iconv
      {"xx_XX.UTF-16", "UTF-8"},       // not ASCII-compatible
      {"xx_XX.UCS-4", "UTF-8"},
  };
  for (const auto& c : cases) {
    ScopedLocale scoped(c.locale);
    EXPECT_EQ(platform::NarrowCodeSet(), c.codeSet) << c.locale;
  }
}

struct ConvertCase {
  const char* locale;
  std::string narrow;
  std::string utf8;
};

// Narrow forms printed by Python's str.encode for each code set.
TEST(CodePage, ConvertsBothWays) {
  const ConvertCase cases[] = {
      {"zh_CN.GB18030", "\xd5\xc5\xc8\xfd", "\xe5\xbc\xa0\xe4\xb8\x89"},  // 张三
      {"en_US.ISO-8859-1", "caf\xe9", "caf\xc3\xa9"},
      {"C.UTF-8", "\xe5\xbc\xa0", "\xe5\xbc\xa0"},
      {"C", "plain", "plain"},
  };
  for (const auto& c : cases) {
    ScopedLocale scoped(c.locale);
    EXPECT_EQ(platform::NarrowToUtf8(c.narrow), c.utf8) << c.locale;
    EXPECT_EQ(platform::Utf8ToNarrow(c.utf8), c.narrow) << c.locale;
  }
}

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks) {
  ScopedLocale scoped("en_US.ISO-8859-1");
  EXPECT_EQ(platform::Utf8ToNarrow("a\xe5\xbc\xa0z"), "a?z");
  EXPECT_EQ(platform::Utf8ToNarrow("a\xffz"), "a?z");  // invalid UTF-8
}

TEST(CodePage, InvalidSourceBytesBecomeReplacementCharacters) {
  ScopedLocale scoped("C.UTF-8");
  EXPECT_EQ(platform::NarrowToUtf8("a\xff"), "a\xef\xbf\xbd");
}

}  // namespace
