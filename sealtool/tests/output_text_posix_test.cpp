// Narrow text in caret form where the code set is a POSIX locale's: UTF-8
// itself, and GB18030 as glibc converts it (four-byte sequences, U+FFFD).
#include <gtest/gtest.h>

#include "output_text.h"
#include "test_support/scoped_locale.h"

namespace sealtool {
namespace {

using test_support::ScopedLocale;

TEST(OutputTextTest, NarrowTextEscapedInItsCodeSet) {
  struct Case {
    const char* locale;
    std::string in;
    std::string out;
  } cases[] = {
      {"C.UTF-8", "a\xC2\x9B\x1b\xFF", "aM-^[^[\\xff"},
      // GB18030 writes U+009B as four bytes, none of them a control byte.
      {"zh_CN.GB18030", "\xD5\xC5\x81\x30\x83\x37\x1b", "\xD5\xC5M-^[^["},
      // A lone lead byte: U+FFFD in GB18030.
      {"zh_CN.GB18030", "a\x81", "a\x84\x31\xA4\x37"},
  };
  for (const Case& c : cases) {
    ScopedLocale scoped(c.locale);
    EXPECT_EQ(NarrowCaretText(c.in), c.out) << c.locale;
  }
}

}  // namespace
}  // namespace sealtool
