#include <windows.h>

#include <string>

#include "environment.h"
#include "wide_text.h"

namespace qenhtukey {

// GetEnvironmentVariableW rather than getenv: the C runtime's narrow copy of
// the environment is in the ANSI code page, which loses every character
// outside it.
std::string EnvironmentSetting(const char* name) {
  const std::wstring wide_name = WideFromUtf8(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wide_name.c_str(), &value[0], static_cast<DWORD>(value.size()));
    if (n == 0) return "";  // not set, or set and empty
    if (n < value.size()) {
      value.resize(n);
      return Utf8FromWide(value);
    }
    value.resize(n);  // n counts the terminator when the buffer was short
  }
}

}  // namespace qenhtukey
