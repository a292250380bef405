// On Windows the helpers write the wide environment, read back here through
// the system's own environment block rather than the C runtime's copies.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "test_support/environment.h"

namespace {

constexpr char kName[] = "SEALKIT_ENVIRONMENT_TEST";

// Whether the system's environment block holds kName, its value going to
// |value|.
bool SystemEntry(std::wstring* value) {
  const std::wstring prefix = std::wstring(kName, kName + sizeof kName - 1) + L"=";
  wchar_t* block = GetEnvironmentStringsW();
  bool found = false;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text = entry;
    if (text.compare(0, prefix.size(), prefix) == 0) {
      *value = text.substr(prefix.size());
      found = true;
    }
  }
  FreeEnvironmentStringsW(block);
  return found;
}

TEST(EnvironmentWindows, ValuesAreUtf8AndEmptyStaysSet) {
  const struct {
    const char* label;
    const char* utf8;
    std::wstring wide;
  } cases[] = {
      {"ASCII", "plain", L"plain"},
      // In no single ANSI code page: Chinese, Greek and a Latin-1 letter.
      {"beyond the ANSI code page", u8"模块 κλειδί ü",
       L"\u6a21\u5757 \u03ba\u03bb\u03b5\u03b9\u03b4\u03af \u00fc"},
      {"empty", "", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::SetEnvironment(kName, c.utf8);
    std::wstring value;
    ASSERT_TRUE(SystemEntry(&value));
    EXPECT_EQ(value, c.wide);
  }
  test_support::UnsetEnvironment(kName);
  std::wstring value;
  EXPECT_FALSE(SystemEntry(&value));
}

}  // namespace
