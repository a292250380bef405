#include "output_text.h"

#include <gtest/gtest.h>

namespace sealtool {
namespace {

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
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(OutputTextTest, ControlBytesInCaretForm) {
  EXPECT_EQ(CaretText("Li Lei"), "Li Lei");
  EXPECT_EQ(CaretText(std::string("\x1b[31mred\x7f\n\x00", 11)), "^[[31mred^?^J^@");
  EXPECT_EQ(CaretText("\xE6\x9D\x8E"), "\xE6\x9D\x8E");  // bytes above 0x7F pass
}

}  // namespace
}  // namespace sealtool
