#include <windows.h>

#include <string>

#include "module_loader.h"
#include "wide_text.h"

namespace qenhtukey {
namespace {

bool HasSeparator(const std::wstring& path) { return path.find_first_of(L"\\/") != path.npos; }

// |path| made absolute; empty when it cannot be.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (n == 0) return std::wstring();
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

}  // namespace

// Windows has no proxy module of its own.
const char* DefaultModule() { return ""; }

// A bare file name is searched as LoadLibrary searches. A path is made
// absolute and loaded with the altered search order, so that the module's
// own dependencies are found in its folder, as a module installed anywhere
// expects. No error box: a library must not stop its host for a dialog.
CK_C_GetFunctionList LoadModule(const std::string& path) {
  std::wstring wide = WideFromUtf8(path);
  if (wide.empty()) return nullptr;
  DWORD flags = 0;
  if (HasSeparator(wide)) {
    wide = FullPath(wide);
    if (wide.empty()) return nullptr;
    flags = LOAD_WITH_ALTERED_SEARCH_PATH;
  }
  DWORD old_mode = 0;
  const BOOL mode_set =
      SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
  HMODULE library = LoadLibraryExW(wide.c_str(), nullptr, flags);
  if (mode_set) SetThreadErrorMode(old_mode, nullptr);
  if (library == nullptr) return nullptr;
  // GetProcAddress gives a generic function pointer; C_GetFunctionList has
  // PKCS#11's own type.
  return reinterpret_cast<CK_C_GetFunctionList>(
      reinterpret_cast<void*>(GetProcAddress(library, "C_GetFunctionList")));
}

}  // namespace qenhtukey
