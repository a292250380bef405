#include <windows.h>

#include "loaded_library.h"

namespace sha1_test {

void* SymbolOfLoadedLibrary(const char* file, const char* name) {
  // GetModuleHandle takes no reference, and finds only what is loaded.
  const HMODULE library = GetModuleHandleA(file);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(library, name));
}

}  // namespace sha1_test
