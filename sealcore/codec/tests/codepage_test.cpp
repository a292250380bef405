// The record's narrow text and the document's UTF-8: size rules, in a code
// set of two-byte characters (GB18030's two-byte part, code page 936 on
// Windows). What holds in a UTF-8 locale or for glibc's converters alone is
// in codepage_posix_test.cpp.
#include "codec/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support/scoped_locale.h"

namespace {

using sealcore::AnsiToUtf8;
using sealcore::Utf8ToAnsi;
using test_support::ScopedLocale;

TEST(AnsiToUtf8, SizeRules) {
  ScopedLocale scoped("zh_CN.GB18030");
  const char narrow[] = "\xd5\xc5\xc8\xfd";  // 张三: 4 bytes narrow, 6 in UTF-8
  EXPECT_EQ(AnsiToUtf8(narrow, nullptr, 0), 7u);
  EXPECT_EQ(AnsiToUtf8(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(AnsiToUtf8("", nullptr, 0), 0u);

  char out[8];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(AnsiToUtf8(narrow, out, 6), 0u);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(AnsiToUtf8(narrow, out, 7), 7u);
  EXPECT_STREQ(out, "\xe5\xbc\xa0\xe4\xb8\x89");
}

// A field holds 19 narrow bytes and the terminator: nine two-byte
// characters and one byte fit, ten characters do not, and nothing of a text
// that does not fit is written.
TEST(Utf8ToAnsi, WritesOnlyWhatAFieldHoldsOfTwoByteCharacters) {
  ScopedLocale scoped("zh_CN.GB18030");
  std::string nine, nine_narrow;
  for (int i = 0; i < 9; ++i) {
    nine += "\xe5\xbc\xa0";  // 张
    nine_narrow += "\xd5\xc5";
  }
  char out[32];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(Utf8ToAnsi((nine + "n").c_str(), out), 20u);
  EXPECT_EQ(std::string(out), nine_narrow + "n");
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(Utf8ToAnsi((nine + "\xe5\xbc\xa0").c_str(), out), 21u);
  EXPECT_EQ(out[0], '#');
}

// Seven CJK characters: 21 bytes of UTF-8 but 14 bytes of GB18030, so the
// narrow size decides, not the UTF-8 size.
TEST(Utf8ToAnsi, LimitAppliesToTheNarrowForm) {
  ScopedLocale scoped("zh_CN.GB18030");
  std::string name;
  for (int i = 0; i < 7; ++i) name += "\xe5\xbc\xa0";
  char out[32] = {};
  EXPECT_EQ(Utf8ToAnsi(name.c_str(), out), 15u);
  EXPECT_EQ(std::strlen(out), 14u);
}

}  // namespace
