// The record's narrow text and the document's UTF-8 where the narrow code
// set is a POSIX locale's: UTF-8 itself (Windows' ANSI code page is not, here
// under wine), and GBK as glibc converts it (it drops tag characters, where
// Windows writes "?").
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec/codepage.h"
#include "test_support/scoped_locale.h"

namespace {

using sealcore::Utf8ToAnsi;
using test_support::ScopedLocale;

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

}  // namespace
