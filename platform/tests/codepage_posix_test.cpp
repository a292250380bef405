#include "platform/codepage.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "code_set_choice.h"
#include "test_support/scoped_locale.h"

// Counts the destructors of per-thread objects that the code registers
// (every registration goes through here, the compiler's own call) and
// passes each on to the C++ runtime.
namespace {
std::atomic<int> g_thread_destructors{0};
}  // namespace

extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso) {
  g_thread_destructors.fetch_add(1);
  using Register = int (*)(void (*)(void*), void*, void*);
  static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_thread_atexit"));
  return next ? next(destructor, object, dso) : 0;
}

namespace platform_test {

std::vector<std::string> CodeSetsUnderTest() {
  return {"zh_CN.GBK", "zh_HK.BIG5-HKSCS", "de_DE.ISO-8859-1", "zh_CN.GB18030", "C.UTF-8"};
}

struct ScopedCodeSet::Saved {
  explicit Saved(const std::string& name) : locale(name.c_str()) {}
  test_support::ScopedLocale locale;
};

ScopedCodeSet::ScopedCodeSet(const std::string& name) : saved_(new Saved(name)) {}
ScopedCodeSet::~ScopedCodeSet() = default;

}  // namespace platform_test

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

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks) {
  ScopedLocale scoped("en_US.ISO-8859-1");
  EXPECT_EQ(platform::Utf8ToNarrow("a\xe5\xbc\xa0z"), "a?z");
  EXPECT_EQ(platform::Utf8ToNarrow("a\xffz"), "a?z");  // invalid UTF-8
}

TEST(CodePage, InvalidSourceBytesBecomeReplacementCharacters) {
  ScopedLocale scoped("C.UTF-8");
  EXPECT_EQ(platform::NarrowToUtf8("a\xff"), "a\xef\xbf\xbd");
}

// A per-thread object with a destructor crashes the exit of its thread in a
// Windows DLL built with MinGW's POSIX threads; the code is the same on
// every system, so here too the conversions may register none.
TEST(CodePage, RegistersNoPerThreadDestructor) {
  const int before = g_thread_destructors.load();
  std::thread([] {
    ScopedLocale scoped("zh_CN.GB18030");
    EXPECT_EQ(platform::NarrowCodeSet(), "GB18030");
    EXPECT_EQ(platform::NarrowToUtf8("\xd5\xc5"), "\xe5\xbc\xa0");
    EXPECT_EQ(platform::Utf8ToNarrow("\xe5\xbc\xa0"), "\xd5\xc5");
  }).join();
  EXPECT_EQ(g_thread_destructors.load(), before);
}

}  // namespace
