#include "test_support/environment.h"

#include <stdlib.h>
#include <windows.h>

#include <string>

namespace test_support {
namespace {

std::wstring WideFromUtf8(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], n);
  wide.resize(wide.size() - 1);  // the terminator
  return wide;
}

}  // namespace

void SetEnvironment(const char* name, const char* value) {
  const std::wstring wide_name = WideFromUtf8(name);
  const std::wstring wide_value = WideFromUtf8(value);
  // The C runtime passes the setting on to the system's environment and
  // keeps its own copies, getenv's among them, in step.
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
  // The C runtime removes a variable given nothing; the system's
  // environment holds it set and empty, as POSIX's does.
  if (wide_value.empty()) SetEnvironmentVariableW(wide_name.c_str(), L"");
}

// An empty value removes the variable on Windows.
void UnsetEnvironment(const char* name) { _wputenv_s(WideFromUtf8(name).c_str(), L""); }

}  // namespace test_support
