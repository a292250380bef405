/*
 * Sets a test's environment variable in the wide environment, with the UTF-8 name and value
 * converted to UTF-16; a null value removes the variable instead.
 */
#include <windows.h>

#include <string>

#include "test_environment.h"

namespace qenhtukey_test {
namespace {

std::wstring Wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], n);
  wide.resize(wide.size() - 1);  // the terminator
  return wide;
}

}  // namespace

void SetVariable(const char* name, const char* value) {
  SetEnvironmentVariableW(Wide(name).c_str(), value != nullptr ? Wide(value).c_str() : nullptr);
}

}  // namespace qenhtukey_test
