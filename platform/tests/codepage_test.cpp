#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "test_support/scoped_locale.h"

namespace {

using test_support::ScopedLocale;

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

// BIG5-HKSCS holds a character back (it may combine with the next), so a
// conversion must flush it at the end and before a fallback. Narrow forms
// from Python's big5hkscs codec.
TEST(CodePage, CharactersHeldBackByTheCodeSetAreKept) {
  ScopedLocale scoped("zh_HK.BIG5-HKSCS");
  EXPECT_EQ(platform::Utf8ToNarrow("\xc3\x8a"), "\x88\x66");                   // Ê
  EXPECT_EQ(platform::Utf8ToNarrow("\xc3\x8a\xf0\x9f\x98\x80"), "\x88\x66?");  // Ê😀
  EXPECT_EQ(platform::Utf8ToNarrow("\xc3\x8a"
                                   "A"),
            "\x88\x66"
            "A");
}

// Stopping early must never change what a caller that keeps at most
// |limit| bytes sees: in code sets that drop characters (GBK drops tag
// characters) as well as in ones that keep or replace them.
TEST(CodePage, ConversionUpToALimitAgreesWithTheWholeConversion) {
  std::string flags = "\xe7\x8e\x8b";  // 王, then three flags made of tag characters
  for (int i = 0; i < 3; ++i) {
    flags +=
        "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3"
        "\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4\xf3\xa0\x81\xbf";
  }
  std::string tags = "\xe5\xbc\xa0\xe4\xb8\x89";  // 张三, then 20 U+E0041
  for (int i = 0; i < 20; ++i) tags += "\xf3\xa0\x81\x81";
  std::string long_cjk;
  for (int i = 0; i < 5000; ++i) long_cjk += "\xe4\xb8\xad";
  const std::string texts[] = {flags,
                               tags,
                               long_cjk,
                               std::string(3000, '\xff'),
                               "\xc3\x8a\xc3\x8a\xc3\x8a",
                               std::string(2000, '\x80') + "a"};
  for (const char* locale :
       {"zh_CN.GBK", "zh_HK.BIG5-HKSCS", "de_DE.ISO-8859-1", "zh_CN.GB18030", "C.UTF-8"}) {
    ScopedLocale scoped(locale);
    for (const auto& text : texts) {
      const std::string whole = platform::Utf8ToNarrow(text);
      for (size_t limit : {size_t{0}, size_t{5}, size_t{19}, size_t{100}}) {
        const std::string part = platform::Utf8ToNarrowUpTo(text, limit);
        if (whole.size() <= limit) {
          EXPECT_EQ(part, whole) << locale << " limit " << limit;
        } else {
          EXPECT_GT(part.size(), limit) << locale << " limit " << limit;
          EXPECT_EQ(whole.compare(0, part.size(), part), 0) << locale << " limit " << limit;
        }
      }
    }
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
