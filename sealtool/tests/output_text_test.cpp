#include "output_text.h"

#include <gtest/gtest.h>

#include "test_support/scoped_locale.h"

namespace sealtool {
namespace {

using test_support::ScopedLocale;

TEST(OutputTextTest, EscapesAndRepairs) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Li Lei", "\"Li Lei\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\n\t\x01\x7f", 4), "\"\\n\\t\\u0001\\u007f\""},
      {"\xE6\x9D\x8E", "\"\xE6\x9D\x8E\""},                          // a valid CJK character
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong "/"
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xE6\x9D", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // cut short
      // C1 controls, U+0080..U+009F; U+00A0 is the first character past them.
      {"a\xC2\x9B[2J\xC2\x80\xC2\x9F\xC2\xA0", "\"a\\u009b[2J\\u0080\\u009f\xC2\xA0\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(OutputTextTest, ControlBytesInCaretForm) {
  EXPECT_EQ(CaretText("Li Lei"), "Li Lei");
  EXPECT_EQ(CaretText(std::string("\x1b[31mred\x7f\n\x00", 11)), "^[[31mred^?^J^@");
  EXPECT_EQ(CaretText("\xE6\x9D\x8E"), "\xE6\x9D\x8E");  // valid UTF-8 passes
}

TEST(OutputTextTest, C1ControlsAndInvalidBytesEscaped) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xC2\x9B[2Jb", "aM-^[[2Jb"},                // the one-character CSI
      {"\xC2\x80\xC2\x85\xC2\x9F", "M-^@M-^EM-^_"},  // first, NEL, last
      {"\xC2\xA0\xC3\xBF", "\xC2\xA0\xC3\xBF"},      // U+00A0, U+00FF pass
      {"a\xFFz\x9B", "a\\xffz\\x9b"},                // bytes no UTF-8 starts with
      {"\xC2", "\\xc2"},                             // cut short
      {"\xC2\x1B", "\\xc2^["},                       // a control after a cut
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xE6\x9D\x8E\xF0\x9F\x98\x80", "\xE6\x9D\x8E\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(CaretText(c.in), c.out) << c.in;
}

// In a code set of two-byte characters (GBK; code page 936 on Windows) the
// text is read as characters, so a control byte after one is still caught.
TEST(OutputTextTest, NarrowTextEscapedInATwoByteCodeSet) {
  ScopedLocale scoped("zh_CN.GBK");
  EXPECT_EQ(NarrowCaretText("\xD5\xC5\x1b[2J\xC8\xFD"), "\xD5\xC5^[[2J\xC8\xFD");
}

}  // namespace
}  // namespace sealtool
