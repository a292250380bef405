#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "code_set_choice.h"

namespace {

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
  for (const std::string& code_set : platform_test::CodeSetsUnderTest()) {
    platform_test::ScopedCodeSet scoped(code_set);
    for (const auto& text : texts) {
      const std::string whole = platform::Utf8ToNarrow(text);
      for (size_t limit : {size_t{0}, size_t{5}, size_t{19}, size_t{100}}) {
        const std::string part = platform::Utf8ToNarrowUpTo(text, limit);
        if (whole.size() <= limit) {
          EXPECT_EQ(part, whole) << code_set << " limit " << limit;
        } else {
          EXPECT_GT(part.size(), limit) << code_set << " limit " << limit;
          EXPECT_EQ(whole.compare(0, part.size(), part), 0) << code_set << " limit " << limit;
        }
      }
    }
  }
}

// Every narrow code set writes ASCII as ASCII.
TEST(CodePage, AsciiPassesUnchanged) {
  const std::string ascii = "Plain ASCII: <&> 0123 \x01\x7f";
  for (const std::string& code_set : platform_test::CodeSetsUnderTest()) {
    platform_test::ScopedCodeSet scoped(code_set);
    EXPECT_EQ(platform::NarrowToUtf8(ascii), ascii) << code_set;
    EXPECT_EQ(platform::Utf8ToNarrow(ascii), ascii) << code_set;
    EXPECT_EQ(platform::Utf8ToNarrowUpTo(ascii, 4), ascii.substr(0, 5)) << code_set;
  }
}

}  // namespace
