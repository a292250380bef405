// The record's narrow text and the document's UTF-8: size rules.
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

TEST(Utf8ToAnsi, WritesOnlyWhatAFieldHolds) {
  ScopedLocale scoped("C.UTF-8");
  char out[32];
  std::memset(out, '#', sizeof out);
  const std::string nineteen(19, 'n');
  EXPECT_EQ(Utf8ToAnsi(nineteen.c_str(), out), 20u);
  EXPECT_EQ(std::string(out), nineteen);

  std::memset(out, '#', sizeof out);
  const std::string twenty(20, 't');
  EXPECT_EQ(Utf8ToAnsi(twenty.c_str(), out), 21u);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(Utf8ToAnsi(nullptr, out), 0u);
}

// Only what a field can keep is converted; whatever the length of the text,
// the answer is that of the whole conversion.
TEST(Utf8ToAnsi, LongTextsAreNotKept) {
  ScopedLocale scoped("C.UTF-8");
  struct Case {
    std::string text;
    bool kept;
  } cases[] = {
      {std::string(76, '\xff'), false},  // 76 invalid bytes
      {std::string(77, 'a'), false},
      {std::string(6, '\xff'), true},              // six U+FFFD, 18 bytes
      {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80", true},  // two 4-byte characters
  };
  for (const auto& c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    const size_t size = Utf8ToAnsi(c.text.c_str(), out);
    EXPECT_EQ(size <= 20, c.kept) << c.text.size();
    EXPECT_EQ(out[0] != '#', c.kept) << c.text.size();
  }
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "\xe4\xb8\xad";
  char out[32];
  std::memset(out, '#', sizeof out);
  EXPECT_GT(Utf8ToAnsi(megabyte.c_str(), out), 20u);
  EXPECT_EQ(out[0], '#');
}

// GBK drops tag characters, so a long UTF-8 text can still fit: 王 and three
// flags (each a black flag, which GBK lacks, and six tag characters) is 87
// UTF-8 bytes but five narrow ones (王 from Python's gbk codec).
TEST(Utf8ToAnsi, TextsThatShrinkInTheCodeSetAreKept) {
  ScopedLocale scoped("zh_CN.GBK");
  std::string name = "\xe7\x8e\x8b";
  for (int i = 0; i < 3; ++i) {
    name +=
        "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3"
        "\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4\xf3\xa0\x81\xbf";
  }
  char out[32] = {};
  EXPECT_EQ(Utf8ToAnsi(name.c_str(), out), 6u);
  EXPECT_STREQ(out, "\xcd\xf5???");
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
